#!/usr/bin/python3
"""Packs every XML file under SOURCE as a signed registry delivery under TARGET, in the same
folder: Response-<n>.zip holding <stem>.zip holding the document and its detached signature
<name>.sig, a real one made with GOST R 34.10-2012 (256 bits) and Streebog by OpenSSL's GOST
engine, as the registry signs. The signer's key and self-signed certificate are made once in
SIGNER_DIR. Other files are left out.

Usage: bench/signatures/sign_deliveries.py SOURCE TARGET SIGNER_DIR [--jobs J]
"""

import argparse
import multiprocessing
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "archives"))
from pack_deliveries import zip_bytes  # noqa: E402


def make_signer(folder):
    key, certificate = os.path.join(folder, "signer.key"), os.path.join(folder, "signer.crt")
    if not os.path.exists(certificate):
        os.makedirs(folder, exist_ok=True)
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": True}
        subprocess.run(["openssl", "genpkey", "-engine", "gost", "-algorithm", "gost2012_256",
                        "-pkeyopt", "paramset:A", "-out", key], **quiet)
        subprocess.run(["openssl", "req", "-engine", "gost", "-new", "-x509", "-utf8", "-key", key,
                        "-subj", "/O=Филиал ФГБУ «ФКП Росреестра»/CN=Бенчмарк", "-days", "3650",
                        "-md_gost12_256", "-out", certificate], **quiet)
    return key, certificate


def pack(job):
    number, source, target, key, certificate = job
    with open(source, "rb") as f:
        document = f.read()
    signature = subprocess.run(
        ["openssl", "cms", "-engine", "gost", "-sign", "-binary", "-outform", "DER", "-in", source,
         "-signer", certificate, "-inkey", key, "-md", "md_gost12_256"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    name = os.path.basename(source)
    inner = zip_bytes([(name, document), (name + ".sig", signature)])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(os.path.join(os.path.dirname(target), f"Response-{number}.zip"), "wb") as f:
        f.write(zip_bytes([(name[:-4] + ".zip", inner)]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("signer_dir")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    key, certificate = make_signer(args.signer_dir)
    jobs = []
    for folder, _, files in sorted(os.walk(args.source)):
        for name in sorted(files):
            if name.lower().endswith(".xml"):
                relative = os.path.relpath(os.path.join(folder, name), args.source)
                jobs.append((80000000 + len(jobs), os.path.join(folder, name), os.path.join(args.target, relative),
                             key, certificate))
    with multiprocessing.Pool(args.jobs) as pool:
        pool.map(pack, jobs, chunksize=16)
    print(f"signed and packed {len(jobs)} documents into {args.target}")


if __name__ == "__main__":
    main()
