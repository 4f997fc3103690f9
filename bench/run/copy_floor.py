#!/usr/bin/python3
"""Writes a shell script that copies, with cp alone, the same source files as many times as a
finished run copied them: the floor for the copies of `morwick-cli run`.

Each copy in the run's "all_xml_files" and "matching_cadastral_files" is traced back to its
source through the scan records ("path<TAB>number" lines of `morwick-cli scan`): a copy is
named "{number with _ for :}_{source file name}", with " (k)" before the extension for the
k-th source of the same name (in any letter case); a signature's copy follows its document's
copy name. The script copies each source once per copy with `cp --reflink=never -p` (content,
timestamps, mode), batching many files into one cp process: copies that would share a file name
go to different numbered folders under DEST.

Usage: copy_floor.py RECORDS RESULTS_DIR DEST SCRIPT
"""

import os
import re
import shlex
import sys
from collections import defaultdict

SUFFIX = re.compile(r"^(?P<stem>.*) \((?P<k>\d+)\)(?P<ext>\.[^.]*)?$")


def copy_sources(records_path):
    """Copy name in lower case -> the sources that give it, in record order, without repeats."""
    names = defaultdict(list)
    with open(records_path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            path, _, number = line.rstrip("\n").rpartition("\t")
            if not path:
                continue
            # Copy names that differ only in letter case are numbered as one name.
            name = (number.replace(":", "_") + "_" + os.path.basename(path)).lower()
            if path not in names[name]:
                names[name].append(path)
    return names


def source_of(names, copy_name):
    if copy_name.lower() in names:
        return names[copy_name.lower()][0]
    m = SUFFIX.match(copy_name)
    if m:
        base = (m.group("stem") + (m.group("ext") or "")).lower()
        k = int(m.group("k"))
        if base in names and k <= len(names[base]):
            return names[base][k - 1]
    return signature_source_of(names, copy_name)


def signature_source_of(names, copy_name):
    """A signature's copy is named after its document's copy as the signature is named after
    the document: "{copy}.sig" (or .sgn, .p7s) beside "{copy}", "{stem}_xml.sig" beside
    "{stem}.xml"."""
    lower = copy_name.lower()
    forms = [(copy_name[: -len(s)], "", copy_name[-len(s) :]) for s in (".sig", ".sgn", ".p7s") if lower.endswith(s)]
    if lower.endswith("_xml.sig"):
        forms.append((copy_name[:-8] + ".xml", ".xml", copy_name[-8:]))
    for document_copy, stem_end, suffix in forms:
        document = source_of(names, document_copy)
        if document is None:
            continue
        signature = (document[: -len(stem_end)] if stem_end else document) + suffix
        if os.path.isfile(signature):
            return signature
    return None


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    records, results, dest, script = sys.argv[1:]
    names = copy_sources(records)
    fallback = next((v[0] for v in names.values() if v), None)
    batches = defaultdict(list)  # folder index -> sources
    used = defaultdict(int)  # file name -> folders taken by that name
    copies = unmatched = 0
    for folder in ("all_xml_files", "matching_cadastral_files"):
        top = os.path.join(results, folder)
        if not os.path.isdir(top):
            continue
        for entry in sorted(os.listdir(top)):
            source = source_of(names, entry)
            if source is None:
                unmatched += 1
                source = fallback
            if source is None:
                continue
            base = os.path.basename(source)
            batches[used[base]].append(source)
            used[base] += 1
            copies += 1
    folders = os.path.join(dest, "folders.list")
    with open(folders, "wb") as out:
        out.write(b"".join(os.fsencode(os.path.join(dest, str(index))) + b"\0" for index in batches))
    with open(script, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(f"set -e\nxargs -0 -a {shlex.quote(folders)} mkdir\n")
        for index, sources in sorted(batches.items()):
            folder = os.path.join(dest, str(index))
            lst = os.path.join(dest, f"{index}.list")
            with open(lst, "wb") as out:
                out.write(b"\0".join(os.fsencode(s) for s in sources) + b"\0")
            f.write(f"xargs -0 -s 2000000 -a {shlex.quote(lst)} cp --reflink=never -p -t {shlex.quote(folder)}\n")
    print(f"{copies} {unmatched} {len(batches)}")


if __name__ == "__main__":
    main()
