#!/usr/bin/python3
"""Writes a corpus of large cadastral plans of territory: each plan holds many parcels, so a
run copies it once per number. Beside them, small extracts that hold one or two numbers.

Usage: plans_corpus.py DEST PLANS PLAN_MB NUMBERS_PER_PLAN EXTRACTS
"""

import os
import random
import sys


def plan(block, numbers, size):
    """A plan of one cadastral block: one land record per parcel, its boundary padding it out."""
    per_record = max(0, size // numbers - 200)
    rng = random.Random(block)
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<extract_cadastral_plan_territory><cadastral_blocks>'
            f"<cadastral_block><cadastral_number>21:04:{block:07d}</cadastral_number><record_data>")
    parts = [head]
    for parcel in range(1, numbers + 1):
        ordinates = []
        while sum(map(len, ordinates)) < per_record:
            ordinates.append(f"<ordinate><x>{rng.uniform(4e5, 5e5):.2f}</x><y>{rng.uniform(1e6, 2e6):.2f}</y></ordinate>")
        parts.append(f"<land_record><object><common_data><cad_number>21:04:{block:07d}:{parcel}</cad_number>"
                     f"</common_data></object><contours_location>{''.join(ordinates)}</contours_location></land_record>")
    parts.append("</record_data></cadastral_block></cadastral_blocks></extract_cadastral_plan_territory>\n")
    return "".join(parts)


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    dest, plans, plan_mb, numbers, extracts = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    os.makedirs(os.path.join(dest, "plans"), exist_ok=True)
    os.makedirs(os.path.join(dest, "extracts"), exist_ok=True)
    for p in range(plans):
        block = 501000 + p
        with open(os.path.join(dest, "plans", f"kpt_{block}.xml"), "w", encoding="utf-8") as f:
            f.write(plan(block, numbers, int(plan_mb * 1024 * 1024)))
    for e in range(extracts):
        block = 501000 + e % max(plans, 1)
        with open(os.path.join(dest, "extracts", f"extract_{e}.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<extract_about_property_land><common_data>'
                    f"<cad_number>21:04:{block:07d}:{e % numbers + 1}</cad_number></common_data>"
                    "</extract_about_property_land>\n")


if __name__ == "__main__":
    main()
