#!/usr/bin/python3
"""Runs a command, stamps each line of its standard error as it arrives, and prints the time
spent in each stage of the run.

A stage line is one whose text, with any percentage taken out, ends in "..." (the stage texts
of `morwick-cli run`, e.g. "Извлечение кадастровых номеров... 50%"); a stage lasts from its
first line to the first line of the next stage, the last one until the command exits. Other
lines (diagnostics, warnings) are kept in --log and counted.

Usage: stage_timer.py [--stdout FILE] [--log FILE] [--total-file FILE] -- command [args...]
Exits with the command's exit status.
"""

import argparse
import re
import subprocess
import sys
import time

PERCENT = re.compile(r"\[?\s*\d{1,3}(?:[.,]\d+)?\s*%\s*\]?")


def stage_of(line):
    """The stage text of a progress line, or None for any other line."""
    text = PERCENT.sub(" ", line).strip(" \t|:-—")
    text = " ".join(text.split())
    return text if text.endswith("...") else None


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--stdout", help="file for the command's standard output (default: discarded)")
    p.add_argument("--log", help="file for the command's standard error, each line with its time")
    p.add_argument("--total-file", help="file to write the total wall time in seconds to")
    p.add_argument("command", nargs=argparse.REMAINDER)
    args = p.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        p.error("no command given")

    out = open(args.stdout, "wb") if args.stdout else subprocess.DEVNULL
    log = open(args.log, "w", encoding="utf-8") if args.log else None
    stages = []  # [text, first seen]
    other = 0
    started = time.monotonic()
    with subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE) as proc:
        for raw in proc.stderr:
            now = time.monotonic() - started
            # A progress bar may rewrite its line with carriage returns: each piece counts.
            for piece in raw.decode("utf-8", "replace").replace("\r", "\n").split("\n"):
                if not piece.strip():
                    continue
                if log:
                    log.write(f"{now:9.3f} {piece}\n")
                stage = stage_of(piece)
                if stage is None:
                    other += 1
                elif not stages or stages[-1][0] != stage:
                    stages.append([stage, now])
        status = proc.wait()
    total = time.monotonic() - started
    if log:
        log.close()
    if args.stdout:
        out.close()
    if args.total_file:
        with open(args.total_file, "w") as f:
            f.write(f"{total:.3f}\n")

    rows = []
    if not stages or stages[0][1] > 0:
        rows.append(("(start until the first stage)", stages[0][1] if stages else total))
    for k, (text, at) in enumerate(stages):
        end = stages[k + 1][1] if k + 1 < len(stages) else total
        rows.append((text, end - at))
    width = max(len(r[0]) for r in rows + [("stage", 0)])
    print(f"{'stage':<{width}}  {'seconds':>9}  {'share':>6}")
    for text, seconds in rows:
        share = 100.0 * seconds / total if total > 0 else 0.0
        print(f"{text:<{width}}  {seconds:9.2f}  {share:5.1f}%")
    print(f"{'whole run':<{width}}  {total:9.2f}  (exit status {status}; {other} other lines on standard error)")
    sys.exit(status)


if __name__ == "__main__":
    main()
