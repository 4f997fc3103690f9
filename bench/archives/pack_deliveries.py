#!/usr/bin/python3
"""Packs every XML file under SOURCE as a registry delivery under TARGET, in the same folder:
Response-<n>.zip holding <stem>.zip holding the document and a detached signature
<name>.sig (made-up bytes of a typical signature's size). Other files are left out.

Usage: bench/archives/pack_deliveries.py SOURCE TARGET [--jobs J]
"""

import argparse
import io
import multiprocessing
import os
import zipfile

SIGNATURE = bytes(range(256)) * 6  # about the size of a real detached signature


def zip_bytes(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, (2023, 5, 12, 10, 30, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    return out.getvalue()


def pack(job):
    number, source, target = job
    with open(source, "rb") as f:
        document = f.read()
    name = os.path.basename(source)
    stem = name[:-4]
    inner = zip_bytes([(name, document), (name + ".sig", SIGNATURE)])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(os.path.join(os.path.dirname(target), f"Response-{number}.zip"), "wb") as f:
        f.write(zip_bytes([(stem + ".zip", inner)]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    jobs = []
    for folder, _, files in sorted(os.walk(args.source)):
        for name in sorted(files):
            if name.lower().endswith(".xml"):
                relative = os.path.relpath(os.path.join(folder, name), args.source)
                jobs.append((80000000 + len(jobs), os.path.join(folder, name), os.path.join(args.target, relative)))
    with multiprocessing.Pool(args.jobs) as pool:
        pool.map(pack, jobs, chunksize=64)
    print(f"packed {len(jobs)} documents into {args.target}")


if __name__ == "__main__":
    main()
