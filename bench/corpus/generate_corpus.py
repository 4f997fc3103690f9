#!/usr/bin/python3
"""Writes a made-up but realistic corpus of registry XML documents for the benchmarks.

Layout under --out:
  corpus/   the mixed corpus: extracts, cadastral plans of territory, old namespaced plans,
            side files, documents without numbers, truncated files, Cyrillic folder names
  big/      one large cadastral plan of territory (alone, so it can be scanned by itself)
  list.xlsx a spreadsheet list of numbers, half of which occur in corpus/

Everything is derived from --seed, so two runs with the same options write the same bytes.
Standard library only, apart from python3-openpyxl for list.xlsx.
"""

import argparse
import math
import multiprocessing
import os
import random
import shutil
import sys
import time

sys.dont_write_bytecode = True

import corpus_vocabulary as vocab
from xml_writer import XmlWriter

# Share of the XML documents by kind.
KIND_WEIGHTS = [
    ("land", 0.565),
    ("build", 0.37),
    ("plan", 0.01),
    ("old_plan", 0.015),
    ("no_numbers", 0.045),
]
# Median size in bytes and spread (sigma of the log-normal) of each kind before scaling.
KIND_SIZES = {
    "land": (12_000, 0.8),
    "build": (10_000, 0.7),
    "plan": (70_000, 0.8),
    "old_plan": (60_000, 0.8),
}
PLAN_SIZE_CAP = 800_000
SIG_CHANCE = 0.18
PDF_CHANCE = 0.03
BROKEN_CHANCE = 0.012
MINIFIED_CHANCE = 0.4
CP1251_CHANCE = {"land": 0.03, "build": 0.03, "plan": 0.0, "old_plan": 0.25, "no_numbers": 0.05}
BOM_CHANCE = 0.05
UPPER_EXT_CHANCE = 0.03
SIG_SIZE = (2_500, 6_000)
PDF_SIZE = (20_000, 60_000)
BIG_CHUNK_RECORDS = 400


def parse_args():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "out"),
                   help="output folder (default: bench/out)")
    p.add_argument("--files", type=int, default=20000, help="files in corpus/, side files included (default 20000)")
    p.add_argument("--avg-kb", type=float, default=20.0, help="average file size in corpus/ in KB (default 20)")
    p.add_argument("--big-mb", type=float, default=300.0, help="size of the large plan in MB; 0 = none (default 300)")
    p.add_argument("--list-rows", type=int, default=10000, help="rows of list.xlsx; 0 = no list (default 10000)")
    p.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="worker processes (default: all cores)")
    p.add_argument("--force", action="store_true", help="replace an existing corpus/ and big/ in --out")
    return p.parse_args()


# ---------------------------------------------------------------------------------------------
# Planning: decided in the parent, so the outcome does not depend on how work is spread.


class Folders:
    """A tree of realistic folder names, most of them Cyrillic, several levels deep."""

    def __init__(self, rng):
        self.extract_dirs = [""]
        for top in vocab.EXTRACT_TOP_FOLDERS:
            self.extract_dirs.append(top)
            for year in range(2019, 2025):
                self.extract_dirs.append(os.path.join(top, str(year)))
                for district in rng.sample(vocab.FOLDER_DISTRICTS, 3):
                    self.extract_dirs.append(os.path.join(top, str(year), district))
                    if rng.random() < 0.3:
                        self.extract_dirs.append(os.path.join(top, str(year), district, rng.choice(vocab.MONTHS)))
        self.plan_dirs = list(vocab.PLAN_FOLDERS)
        self.misc_dirs = list(vocab.MISC_FOLDERS)

    def all(self):
        return self.extract_dirs + self.plan_dirs + self.misc_dirs


class NumberSpace:
    """Where a document's numbers come from: a region, a district and a block."""

    def __init__(self, rng):
        self.rng = rng

    def block(self):
        region = self.rng.choice(vocab.REGIONS)
        district = self.rng.randint(1, region.districts)
        block = self.rng.choice(["%02d%05d" % (self.rng.randint(1, 30), self.rng.randint(1, 3000)),
                                 "%06d" % self.rng.randint(100, 999999)])
        return region.code, "%02d" % district, block


def _file_name(rng, kind, number, block_text, date):
    under = number.replace(":", "_") if number else ""
    if kind in ("plan", "old_plan"):
        b = block_text.replace(":", "_")
        return rng.choice([f"KPT_{b}.xml", f"kpt_{b}_{date}.xml", f"КПТ {b} от {date}.xml",
                           f"extract_cadastral_plan_territory_{b}.xml"])
    if kind == "no_numbers":
        return rng.choice([f"Уведомление_{date}_{rng.randint(1, 999)}.xml", f"notice-{rng.getrandbits(64):016x}.xml",
                           "request.xml", f"ответ_на_запрос_{rng.randint(1, 9999)}.xml"])
    return rng.choice([f"{under}.xml", f"Выписка_{under}.xml", f"report-{rng.getrandbits(128):032x}-EGRN-{date}.xml",
                       f"Выписка из ЕГРН {under} ({date}).xml", "report.xml", f"ЕГРН_{date}_{rng.randint(1, 99)}.xml"])


def plan_documents(args, rng):
    """Returns the list of documents to write, each a dict of everything a worker needs."""
    folders = Folders(rng)
    space = NumberSpace(rng)
    kinds = [k for k, _ in KIND_WEIGHTS]
    weights = [w for _, w in KIND_WEIGHTS]
    docs = []
    files = 0
    used_names = set()
    seen = []
    while files < args.files:
        kind = rng.choices(kinds, weights)[0]
        # Objects come back: a parcel asked for again, a plan of the block of an earlier extract.
        if seen and rng.random() < (0.3 if kind in ("plan", "old_plan") else 0.08):
            region, district, block, parcel = rng.choice(seen)
        else:
            region, district, block = space.block()
            parcel = rng.randint(1, 3000) if rng.random() < 0.9 else rng.randint(3001, 99999)
        if kind in ("land", "build"):
            seen.append((region, district, block, parcel))
        block_text = f"{region}:{district}:{block}"
        number = f"{block_text}:{parcel}" if kind in ("land", "build") else None
        date = "%04d-%02d-%02d" % (rng.randint(2012, 2024), rng.randint(1, 12), rng.randint(1, 28))
        folder = rng.choice(folders.plan_dirs if kind in ("plan", "old_plan")
                            else folders.misc_dirs if kind == "no_numbers" else folders.extract_dirs)
        name = _file_name(rng, kind, number, block_text, date)
        if rng.random() < UPPER_EXT_CHANCE:
            name = name[:-4] + ".XML"
        # The same name in the same folder would overwrite a document; in other folders it is wanted.
        while os.path.join(folder, name) in used_names:
            name = name[:-4] + f" ({rng.randint(2, 9)})" + name[-4:]
        used_names.add(os.path.join(folder, name))
        if kind in KIND_SIZES:
            median, sigma = KIND_SIZES[kind]
            target = median * math.exp(rng.gauss(0.0, sigma))
        else:
            target = 3_000
        doc = {
            "index": len(docs),
            "kind": kind,
            "path": os.path.join(folder, name),
            "target": target,
            "region": region,
            "district": district,
            "block": block,
            "number": number,
            "date": date,
            "minified": kind in ("land", "build", "plan") and rng.random() < MINIFIED_CHANCE,
            "encoding": "windows-1251" if rng.random() < CP1251_CHANCE[kind] else "UTF-8",
            "broken": rng.random() < BROKEN_CHANCE,
            "sig": None,
            "pdf": None,
        }
        doc["bom"] = doc["encoding"] == "UTF-8" and rng.random() < BOM_CHANCE
        files += 1
        if kind != "no_numbers" and files < args.files and rng.random() < SIG_CHANCE:
            doc["sig"] = rng.randint(*SIG_SIZE)
            files += 1
        if kind in ("land", "build") and files < args.files and rng.random() < PDF_CHANCE:
            doc["pdf"] = rng.randint(*PDF_SIZE)
            files += 1
        docs.append(doc)

    # Scale the sizes of the kinds that carry bulk so that the corpus reaches its budget.
    budget = args.files * args.avg_kb * 1000
    fixed = sum((d["sig"] or 0) + (d["pdf"] or 0) + (0 if d["kind"] in KIND_SIZES else d["target"]) for d in docs)
    scalable = sum(d["target"] for d in docs if d["kind"] in KIND_SIZES)
    factor = max(0.05, (budget - fixed) / scalable) if scalable else 1.0
    for d in docs:
        if d["kind"] in KIND_SIZES:
            d["target"] = int(d["target"] * factor)
            if d["kind"] in ("plan", "old_plan"):
                d["target"] = min(d["target"], PLAN_SIZE_CAP)
    return folders, docs


# ---------------------------------------------------------------------------------------------
# Document bodies


def _date(rng, first=2003, last=2024):
    return "%04d-%02d-%02d" % (rng.randint(first, last), rng.randint(1, 12), rng.randint(1, 28))


def _datetime(rng, first=2003, last=2024):
    return "%sT%02d:%02d:%02d+03:00" % (_date(rng, first, last), rng.randint(8, 18), rng.randint(0, 59),
                                         rng.randint(0, 59))


def _person(rng):
    female = rng.random() < 0.5
    surname = rng.choice(vocab.SURNAMES) + ("а" if female else "")
    first = rng.choice(vocab.FEMALE_NAMES if female else vocab.MALE_NAMES)
    patronymic = rng.choice(vocab.PATRONYMICS) + ("на" if female else "ич")
    return surname, first, patronymic


def _statement(w, rng, region, date):
    w.open("details_statement")
    w.open("group_top_requisites")
    w.leaf("organ_registr_rights", f"Филиал публично-правовой компании «Роскадастр» по {region.in_name}")
    w.leaf("date_formation", date)
    w.leaf("registration_number", "КУВИ-%03d/%s-%d" % (rng.randint(1, 999), date[:4], rng.randint(10**7, 10**9)))
    w.close("group_top_requisites")
    w.open("group_lower_requisites")
    w.leaf("full_name_position", rng.choice(vocab.POSITIONS))
    s, f, p = _person(rng)
    w.leaf("initials_surname", f"{f[0]}.{p[0]}. {s}")
    w.close("group_lower_requisites")
    w.close("details_statement")
    w.open("details_request")
    w.leaf("date_received_request", date)
    w.leaf("date_receipt_request_reg_authority_rights", date)
    w.close("details_request")


def _address(w, rng, region, district_name, tag="address_location"):
    settlement = rng.choice(vocab.SETTLEMENTS)
    street = rng.choice(vocab.STREETS)
    house = rng.randint(1, 150)
    w.open(tag)
    w.open("address")
    w.open("address_fias")
    w.open("level_settlement")
    w.leaf("fias_level_1", region.code + "000000000000000000000")
    w.open("okato")
    w.leaf("value", "%011d" % rng.randint(10**10, 10**11 - 1))
    w.close("okato")
    w.leaf("postal_code", "%06d" % rng.randint(100000, 699999))
    w.open("region")
    w.leaf("code", region.code)
    w.leaf("value", region.name)
    w.close("region")
    w.open("district")
    w.leaf("type_district", "р-н")
    w.leaf("name_district", district_name)
    w.close("district")
    w.open("locality")
    w.leaf("type_locality", settlement[0])
    w.leaf("name_locality", settlement[1])
    w.close("locality")
    w.close("level_settlement")
    w.open("detailed_level")
    w.open("street")
    w.leaf("type_street", "ул")
    w.leaf("name_street", street)
    w.close("street")
    w.open("level1")
    w.leaf("type_level1", "д")
    w.leaf("name_level1", str(house))
    w.close("level1")
    w.close("detailed_level")
    w.close("address_fias")
    w.leaf("readable_address", f"{region.name}, р-н {district_name}, {settlement[0]} {settlement[1]}, "
                               f"ул. {street}, д. {house}")
    w.close("address")
    w.close(tag)


def _ordinates_modern(w, rng, count, x0, y0):
    w.open("spatials_elements")
    w.open("spatial_element")
    w.open("ordinates")
    radius = rng.uniform(15.0, 400.0)
    pattern = w.pattern("ordinate", ("x", "%.2f"), ("y", "%.2f"), ("ord_nmb", "%d"), ("num_geopoint", "%d"),
                        ("delta_geopoint", "%s"))
    delta = rng.choice(["0.1", "0.2", "2.5", "5"])
    first = None
    for k in range(1, count + 1):
        if k == count and first is not None:
            x, y = first
        else:
            a = 2.0 * math.pi * k / count
            r = radius * (0.8 + 0.4 * rng.random())
            x, y = x0 + r * math.cos(a), y0 + r * math.sin(a)
            if first is None:
                first = (x, y)
        w.raw(pattern % (x, y, k, k, delta))
    w.close("ordinates")
    w.close("spatial_element")
    w.close("spatials_elements")


def _ordinate_size(w):
    """Bytes of one ordinate written by _contours at the current depth."""
    pattern = w.pattern("ordinate", ("x", "%.2f"), ("y", "%.2f"), ("ord_nmb", "%d"), ("num_geopoint", "%d"),
                        ("delta_geopoint", "%s"), depth=w.depth + 7)
    return len(pattern % (412345.67, 1234567.89, 10, 10, "0.1"))


def _contours(w, rng, region, ordinates):
    contours = 1 if ordinates < 40 or rng.random() < 0.7 else rng.randint(2, 5)
    per = max(4, ordinates // contours)
    x0, y0 = rng.uniform(300000.0, 500000.0), rng.uniform(1200000.0, 1300000.0)
    w.open("contours_location")
    w.open("contours")
    for c in range(1, contours + 1):
        w.open("contour")
        w.leaf("number_pp", str(c))
        w.open("entity_spatial")
        w.leaf("sk_id", region.msk)
        _ordinates_modern(w, rng, per, x0 + 700.0 * c, y0 + 300.0 * c)
        w.close("entity_spatial")
        w.close("contour")
    w.close("contours")
    w.close("contours_location")


def _right_records(w, rng, region, number, own_share):
    w.open("right_records")
    for k in range(1, rng.choice([1, 1, 1, 2, 3]) + 1):
        w.open("right_record")
        w.open("record_info")
        w.leaf("registration_date", _datetime(rng, 2005))
        w.close("record_info")
        w.open("right_data")
        w.open("right_type")
        right = rng.choice(vocab.RIGHT_TYPES if own_share else vocab.RIGHT_TYPES[:1])
        w.leaf("code", right[0])
        w.leaf("value", right[1])
        w.close("right_type")
        year = rng.randint(2012, 2024)
        if rng.random() < 0.85:
            w.leaf("right_number", f"{number}-{region.code}/%03d/{year}-{k}" % rng.randint(1, 150))
        else:
            w.leaf("right_number", f"{region.code}-{region.code}-%02d/%03d/{year - 8}-%d"
                   % (rng.randint(1, 30), rng.randint(1, 99), rng.randint(1, 999)))
        w.close("right_data")
        w.open("right_holders")
        w.open("right_holder")
        if rng.random() < 0.85:
            s, f, p = _person(rng)
            w.open("individual")
            w.leaf("surname", s)
            w.leaf("name", f)
            w.leaf("patronymic", p)
            w.leaf("birth_date", _date(rng, 1940, 2000))
            w.leaf("birth_place", f"{rng.choice(vocab.SETTLEMENTS)[1]} {region.name}")
            w.open("citizenship")
            w.open("citizenship_country")
            w.leaf("code", "643")
            w.leaf("value", "Российская Федерация")
            w.close("citizenship_country")
            w.close("citizenship")
            w.leaf("snils", "%03d-%03d-%03d %02d" % (rng.randint(0, 999), rng.randint(0, 999),
                                                     rng.randint(0, 999), rng.randint(0, 99)))
            w.open("identity_doc")
            w.open("document_code")
            w.leaf("code", "008001001000")
            w.leaf("value", "Паспорт гражданина Российской Федерации")
            w.close("document_code")
            w.leaf("document_series", "%02d %02d" % (rng.randint(1, 99), rng.randint(0, 24)))
            w.leaf("document_number", "%06d" % rng.randint(0, 999999))
            w.leaf("document_date", _date(rng, 2000))
            w.leaf("document_issuer", f"Отделом УФМС России по {region.in_name} в {rng.choice(vocab.FOLDER_DISTRICTS)}")
            w.close("identity_doc")
            w.close("individual")
        else:
            w.open("legal_entity")
            w.open("entity")
            w.open("resident")
            w.leaf("name", rng.choice(vocab.COMPANIES))
            w.leaf("inn", "%010d" % rng.randint(10**9, 10**10 - 1))
            w.leaf("ogrn", "%013d" % rng.randint(10**12, 10**13 - 1))
            w.close("resident")
            w.close("entity")
            w.close("legal_entity")
        w.close("right_holder")
        w.close("right_holders")
        w.open("underlying_documents")
        w.open("underlying_document")
        doc = rng.choice(vocab.UNDERLYING_DOCUMENTS)
        w.open("document_code")
        w.leaf("code", doc[0])
        w.leaf("value", doc[1])
        w.close("document_code")
        w.leaf("document_name", doc[1])
        w.leaf("document_number", str(rng.randint(1, 9999)))
        w.leaf("document_date", _date(rng, 2000))
        w.close("underlying_document")
        w.close("underlying_documents")
        w.close("right_record")
    w.close("right_records")


def _restrictions(w, rng, region, number):
    if rng.random() < 0.75:
        return
    w.open("restrict_records")
    w.open("restrict_record")
    w.open("record_info")
    w.leaf("registration_date", _datetime(rng, 2010))
    w.close("record_info")
    w.open("restrictions_encumbrances_data")
    w.leaf("restriction_encumbrance_number", f"{number}-{region.code}/%03d/{rng.randint(2012, 2024)}-%d"
           % (rng.randint(1, 150), rng.randint(2, 9)))
    w.open("restriction_encumbrance_type")
    kind = rng.choice(vocab.RESTRICTIONS)
    w.leaf("code", kind[0])
    w.leaf("value", kind[1])
    w.close("restriction_encumbrance_type")
    w.open("period")
    w.open("period_info")
    w.leaf("start_date", _date(rng, 2012))
    w.leaf("deal_validity_time", f"{rng.randint(3, 25)} лет")
    w.close("period_info")
    w.close("period")
    w.close("restrictions_encumbrances_data")
    w.close("restrict_record")
    w.close("restrict_records")


def _common_data(w, type_code, type_name, number, quarter):
    w.open("object")
    w.open("common_data")
    w.open("type")
    w.leaf("code", type_code)
    w.leaf("value", type_name)
    w.close("type")
    w.leaf("cad_number", number)
    if quarter:
        w.leaf("quarter_cad_number", quarter)
    w.close("common_data")


def _cost(w, rng, low, high):
    w.open("cost")
    w.leaf("value", "%.2f" % rng.uniform(low, high))
    w.close("cost")


def _land_subtype(w, rng):
    subtype = rng.choice(vocab.LAND_SUBTYPES)
    w.open("subtype")
    w.leaf("code", subtype[0])
    w.leaf("value", subtype[1])
    w.close("subtype")
    return subtype


def _land_params(w, rng):
    w.open("params")
    category = rng.choice(vocab.LAND_CATEGORIES)
    w.open("category")
    w.open("type")
    w.leaf("code", category[0])
    w.leaf("value", category[1])
    w.close("type")
    w.close("category")
    w.open("permitted_use")
    w.open("permitted_use_established")
    w.leaf("by_document", rng.choice(vocab.PERMITTED_USES))
    w.close("permitted_use_established")
    w.close("permitted_use")
    w.open("area")
    w.leaf("value", str(rng.randint(100, 250000)))
    w.leaf("inaccuracy", str(rng.randint(1, 200)))
    w.close("area")
    w.close("params")


def land_extract(w, rng, d, numbers):
    region = vocab.REGION_BY_CODE[d["region"]]
    quarter = f'{d["region"]}:{d["district"]}:{d["block"]}'
    number = d["number"]
    numbers.add(number)
    district_name = rng.choice(region.district_names)
    w.declaration(d["encoding"])
    w.open("extract_about_property_land")
    _statement(w, rng, region, d["date"])
    w.open("land_record")
    w.open("record_info")
    w.leaf("registration_date", _datetime(rng, 2003, 2020))
    w.close("record_info")
    _common_data(w, "002001001000", "Земельный участок", number, quarter)
    subtype = _land_subtype(w, rng)
    w.close("object")
    included = subtype[0] == "02" or rng.random() < 0.08
    if included or rng.random() < 0.2:
        w.open("cad_links")
        if included:
            w.open("included_objects")
            for _ in range(rng.randint(2, 8)):
                part = f"{quarter}:{rng.randint(1, 5000)}"
                numbers.add(part)
                w.open("included_object")
                w.leaf("cad_number", part)
                w.close("included_object")
            w.close("included_objects")
        else:
            w.open("old_numbers")
            w.open("old_number")
            w.open("number_type")
            w.leaf("code", "02")
            w.leaf("value", "Условный номер")
            w.close("number_type")
            # A conditional number of the old registry: its first four groups read as a cadastral number.
            conditional = "%s:%s:%06d:0000" % (d["region"], d["district"], rng.randint(1, 999999))
            numbers.add(conditional)
            w.leaf("number", "%s:%d/%d" % (conditional, rng.randint(1, 9999), rng.randint(1, 99)))
            w.close("old_number")
            w.close("old_numbers")
        w.close("cad_links")
    _land_params(w, rng)
    _address(w, rng, region, district_name)
    _cost(w, rng, 5_000, 9_000_000)
    remaining = d["target"] - w.size()
    per = _ordinate_size(w)
    _contours(w, rng, region, max(4, int(remaining * 0.8) // per))
    if rng.random() < 0.3:
        # A number in free text only: the tag and attribute passes cannot see it.
        origin = f"{quarter}:{rng.randint(1, 5000)}"
        numbers.add(origin)
        w.leaf("special_notes", f"Земельный участок образован из земельного участка с кадастровым номером {origin}. "
                                + rng.choice(vocab.SPECIAL_NOTES))
    else:
        w.leaf("special_notes", rng.choice(vocab.SPECIAL_NOTES))
    w.close("land_record")
    _right_records(w, rng, region, number, True)
    _restrictions(w, rng, region, number)
    w.leaf("status", "Актуальные")
    w.close("extract_about_property_land")


def build_extract(w, rng, d, numbers):
    region = vocab.REGION_BY_CODE[d["region"]]
    quarter = f'{d["region"]}:{d["district"]}:{d["block"]}'
    number = d["number"]
    numbers.add(number)
    district_name = rng.choice(region.district_names)
    purpose = rng.choice(vocab.BUILDING_PURPOSES)
    w.declaration(d["encoding"])
    w.open("extract_about_property_build")
    _statement(w, rng, region, d["date"])
    w.open("build_record")
    w.open("record_info")
    w.leaf("registration_date", _datetime(rng, 2008, 2022))
    w.close("record_info")
    _common_data(w, "002001002000", "Здание", number, quarter)
    w.close("object")
    w.open("cad_links")
    w.open("land_cad_numbers")
    for _ in range(rng.choice([1, 1, 1, 2])):
        land = f"{quarter}:{rng.randint(1, 5000)}"
        numbers.add(land)
        w.open("land_cad_number")
        w.leaf("cad_number", land)
        w.close("land_cad_number")
    w.close("land_cad_numbers")
    if purpose[0] == "204002000000" and rng.random() < 0.3:
        w.open("room_cad_numbers")
        for _ in range(rng.randint(2, 24)):
            room = f"{quarter}:{rng.randint(1, 5000)}"
            numbers.add(room)
            w.open("room_cad_number")
            w.leaf("cad_number", room)
            w.close("room_cad_number")
        w.close("room_cad_numbers")
    w.close("cad_links")
    w.open("params")
    w.leaf("name", purpose[1])
    w.open("purpose")
    w.leaf("code", purpose[0])
    w.leaf("value", purpose[1])
    w.close("purpose")
    w.leaf("area", "%.1f" % rng.uniform(12.0, 4000.0))
    w.leaf("floors", str(rng.randint(1, 9)))
    w.leaf("underground_floors", str(rng.randint(0, 1)))
    w.open("materials")
    w.open("material")
    material = rng.choice(vocab.WALL_MATERIALS)
    w.leaf("code", material[0])
    w.leaf("value", material[1])
    w.close("material")
    w.close("materials")
    w.open("year_built")
    w.leaf("year_built", str(rng.randint(1950, 2022)))
    w.close("year_built")
    w.close("params")
    _address(w, rng, region, district_name)
    _cost(w, rng, 50_000, 30_000_000)
    remaining = d["target"] - w.size()
    per = _ordinate_size(w)
    _contours(w, rng, region, max(4, int(remaining * 0.8) // per))
    w.leaf("special_notes", rng.choice(vocab.SPECIAL_NOTES))
    w.close("build_record")
    _right_records(w, rng, region, number, False)
    _restrictions(w, rng, region, number)
    w.leaf("status", "Актуальные")
    w.close("extract_about_property_build")


def plan_record(w, rng, region, quarter, parcel, numbers, ordinates, building):
    """One land or building record of a modern cadastral plan of territory."""
    number = f"{quarter}:{parcel}"
    numbers.add(number)
    w.open("build_record" if building else "land_record")
    if building:
        _common_data(w, "002001002000", "Здание", number, None)
        w.close("object")
        w.open("params")
        purpose = rng.choice(vocab.BUILDING_PURPOSES)
        w.open("purpose")
        w.leaf("code", purpose[0])
        w.leaf("value", purpose[1])
        w.close("purpose")
        w.leaf("area", "%.1f" % rng.uniform(12.0, 4000.0))
        w.close("params")
    else:
        _common_data(w, "002001001000", "Земельный участок", number, None)
        _land_subtype(w, rng)
        w.close("object")
        _land_params(w, rng)
    w.open("address_location")
    w.open("address")
    settlement = rng.choice(vocab.SETTLEMENTS)
    w.leaf("readable_address", f"{region.name}, {settlement[0]} {settlement[1]}, ул. {rng.choice(vocab.STREETS)}, "
                               f"д. {rng.randint(1, 150)}")
    w.close("address")
    w.close("address_location")
    _cost(w, rng, 5_000, 9_000_000)
    w.open("contours")
    w.open("contour")
    w.open("entity_spatial")
    w.leaf("sk_id", region.msk)
    _ordinates_modern(w, rng, ordinates, rng.uniform(300000.0, 500000.0), rng.uniform(1200000.0, 1300000.0))
    w.close("entity_spatial")
    w.close("contour")
    w.close("contours")
    w.close("build_record" if building else "land_record")


def _plan_head(w, rng, region, quarter, date, encoding):
    w.declaration(encoding, standalone=True)
    w.open("extract_cadastral_plan_territory")
    _statement(w, rng, region, date)
    w.open("cadastral_blocks")
    w.open("cadastral_block")
    w.leaf("cadastral_number", quarter)
    w.open("area_quarter")
    w.leaf("area", "%.2f" % rng.uniform(5.0, 900.0))
    w.leaf("unit", "Га")
    w.close("area_quarter")
    w.open("record_data")
    w.open("base_data")
    w.open("land_records")


# The records lie at this depth: extract, blocks, block, record_data, base_data, land_records.
PLAN_RECORD_DEPTH = 6
BETWEEN_LAND_AND_BUILD = ("land_records", "build_records")


def _plan_tail(w, rng, region, quarter):
    w.close("build_records")
    w.close("base_data")
    w.close("record_data")
    w.open("zones_and_territories_boundaries")
    for _ in range(rng.randint(1, 4)):
        w.open("zones_and_territories_record")
        w.open("b_object_zones_and_territories")
        w.open("b_object")
        w.leaf("reg_numb_border", f"{quarter[:5]}-6.{rng.randint(1, 900)}")
        w.open("type_boundary")
        w.leaf("code", "734")
        w.leaf("value", "Зона с особыми условиями использования территории")
        w.close("type_boundary")
        w.close("b_object")
        w.leaf("type_zone", rng.choice(vocab.ZONES))
        w.close("b_object_zones_and_territories")
        w.close("zones_and_territories_record")
    w.close("zones_and_territories_boundaries")
    w.open("coordinate_system_data")
    w.open("coordinate_system")
    w.leaf("sk_id", region.msk)
    w.close("coordinate_system")
    w.close("coordinate_system_data")
    w.close("cadastral_block")
    w.close("cadastral_blocks")
    w.close("extract_cadastral_plan_territory")


def plan_document(w, rng, d, numbers):
    region = vocab.REGION_BY_CODE[d["region"]]
    quarter = f'{d["region"]}:{d["district"]}:{d["block"]}'
    _plan_head(w, rng, region, quarter, d["date"], d["encoding"])
    parcel = 0
    building = False
    while w.size() < d["target"] - 1500:
        if not building and w.size() > d["target"] * 0.75:
            building = True
            w.close("land_records")
            w.open("build_records")
        parcel += rng.randint(1, 3)
        plan_record(w, rng, region, quarter, parcel, numbers, rng.randint(20, 90), building)
    if not building:
        w.close("land_records")
        w.open("build_records")
    _plan_tail(w, rng, region, quarter)


OLD_NAMESPACES = (
    ' xmlns:Simple1="urn://x-artefacts-rosreestr-ru/commons/simple-types/1.0"'
    ' xmlns:Spa2="urn://x-artefacts-rosreestr-ru/commons/complex-types/entity-spatial/2.0.1"'
    ' xmlns:Cer1="urn://x-artefacts-rosreestr-ru/commons/complex-types/certification-doc/1.0"'
    ' xmlns:adrs="urn://x-artefacts-rosreestr-ru/commons/complex-types/address-output/4.0.1"'
    ' xmlns:Zone4="urn://x-artefacts-rosreestr-ru/commons/complex-types/zone/4.0.1"'
    ' xmlns="urn://x-artefacts-rosreestr-ru/outgoing/kpt/10.0.1"'
)


def _old_location(w, rng, region, district_name):
    settlement = rng.choice(vocab.SETTLEMENTS)
    w.open("Location")
    w.leaf("inBounds", "1")
    w.leaf("Placed", "0")
    w.open("Address")
    w.leaf("adrs:OKATO", "%011d" % rng.randint(10**10, 10**11 - 1))
    w.leaf("adrs:KLADR", "%013d" % rng.randint(10**12, 10**13 - 1))
    w.leaf("adrs:PostalCode", "%06d" % rng.randint(100000, 699999))
    w.leaf("adrs:Region", region.code)
    w.empty("adrs:District", f' Name="{district_name}" Type="р-н"')
    w.empty("adrs:Locality", f' Name="{settlement[1]}" Type="{settlement[0]}"')
    w.empty("adrs:Street", f' Name="{rng.choice(vocab.STREETS)}" Type="ул"')
    w.empty("adrs:Level1", f' Type="д" Value="{rng.randint(1, 150)}"')
    w.close("Address")
    w.close("Location")


def _old_spatial(w, rng, count):
    w.open("EntitySpatial", ' EntSys="ID0"')
    w.open("Spa2:SpatialElement")
    x0, y0 = rng.uniform(300000.0, 500000.0), rng.uniform(1200000.0, 1300000.0)
    radius = rng.uniform(15.0, 300.0)
    pattern = w.unit_pattern("Spa2:SpelementUnit", ' TypeUnit="Точка" SuNmb="%d"',
                             "Spa2:Ordinate", ' X="%.2f" Y="%.2f" OrdNmb="%d" DeltaGeopoint="0.1"')
    for k in range(1, count + 1):
        a = 2.0 * math.pi * k / count
        w.raw(pattern % (k, x0 + radius * math.cos(a), y0 + radius * math.sin(a), k))
    w.close("Spa2:SpatialElement")
    w.close("EntitySpatial")


def old_plan_document(w, rng, d, numbers):
    region = vocab.REGION_BY_CODE[d["region"]]
    quarter = f'{d["region"]}:{d["district"]}:{d["block"]}'
    district_name = rng.choice(region.district_names)
    w.declaration(d["encoding"])
    w.open("KPT", OLD_NAMESPACES)
    w.open("CadastralBlocks")
    w.open("CadastralBlock", f' CadastralNumber="{quarter}"')
    w.open("Area")
    w.leaf("Total", "%.2f" % rng.uniform(5.0, 900.0))
    w.leaf("Unit", "Га")
    w.close("Area")
    w.open("Parcels")
    parcels = []
    parcel = 0
    budget = d["target"] * 0.8
    while w.size() < budget:
        parcel += rng.randint(1, 3)
        number = f"{quarter}:{parcel}"
        numbers.add(number)
        parcels.append(number)
        w.open("Parcel", f' CadastralNumber="{number}" State="{rng.choice(["01", "05", "06"])}"'
                         f' DateCreated="{_date(rng, 2002, 2018)}"')
        w.open("Area")
        w.leaf("Area", str(rng.randint(100, 250000)))
        w.leaf("Unit", "055")
        w.leaf("Inaccuracy", str(rng.randint(1, 200)))
        w.close("Area")
        _old_location(w, rng, region, district_name)
        w.leaf("Category", rng.choice(vocab.LAND_CATEGORIES)[0])
        w.empty("Utilization", f' Utilization="141001000000" ByDoc="{rng.choice(vocab.PERMITTED_USES)}"')
        _old_spatial(w, rng, rng.randint(20, 70))
        w.empty("CadastralCost", ' Value="%.2f" Unit="383"' % rng.uniform(5_000, 9_000_000))
        w.close("Parcel")
    w.close("Parcels")
    w.open("ObjectsRealty")
    while w.size() < d["target"] - 1500:
        parcel += rng.randint(1, 3)
        number = f"{quarter}:{parcel}"
        numbers.add(number)
        w.open("ObjectRealty")
        w.open("Building", f' CadastralNumber="{number}"')
        w.leaf("ObjectType", "002001002000")
        w.leaf("AssignationBuilding", rng.choice(vocab.BUILDING_PURPOSES)[0])
        w.leaf("Area", "%.1f" % rng.uniform(12.0, 4000.0))
        _old_location(w, rng, region, district_name)
        if parcels:
            w.open("ParentCadastralNumbers")
            w.leaf("CadastralNumber", rng.choice(parcels))
            w.close("ParentCadastralNumbers")
        _old_spatial(w, rng, rng.randint(8, 20))
        w.close("Building")
        w.close("ObjectRealty")
    w.close("ObjectsRealty")
    w.open("CoordSystems")
    w.empty("Spa2:CoordSystem", f' Name="{region.msk}" CsId="ID0"')
    w.close("CoordSystems")
    w.close("CadastralBlock")
    w.close("CadastralBlocks")
    w.open("CertificationDoc")
    w.leaf("Cer1:Organization", f"Филиал ФГБУ «ФКП Росреестра» по {region.in_name}")
    w.leaf("Cer1:Date", d["date"])
    w.leaf("Cer1:Number", "%s/%s-%d" % (region.code, d["date"][2:4], rng.randint(1000, 999999)))
    w.open("Cer1:Official")
    s, f, p = _person(rng)
    w.leaf("Cer1:Appointment", rng.choice(vocab.POSITIONS))
    w.leaf("Cer1:FamilyName", s)
    w.leaf("Cer1:FirstName", f)
    w.leaf("Cer1:Patronymic", p)
    w.close("Cer1:Official")
    w.close("CertificationDoc")
    w.close("KPT")


def no_numbers_document(w, rng, d, numbers):
    region = vocab.REGION_BY_CODE[d["region"]]
    w.declaration(d["encoding"])
    if rng.random() < 0.7:
        w.open("notice_absence_information")
        _statement(w, rng, region, d["date"])
        w.open("request_details")
        s, f, p = _person(rng)
        w.leaf("applicant", f"{s} {f} {p}")
        w.leaf("object_description", rng.choice(vocab.ABSENT_OBJECTS))
        w.close("request_details")
        w.leaf("text", "В Едином государственном реестре недвижимости отсутствуют запрашиваемые сведения.")
        w.close("notice_absence_information")
    else:
        w.open("package_manifest", ' version="1.2"')
        w.leaf("created", _datetime(rng, 2018))
        w.leaf("sender", rng.choice(vocab.COMPANIES))
        w.open("files")
        for k in range(rng.randint(1, 6)):
            w.empty("file", f' name="part_{k + 1}.xml" size="{rng.randint(1000, 900000)}" checksum="'
                            f'{rng.getrandbits(128):032x}"')
        w.close("files")
        w.close("package_manifest")


BUILDERS = {
    "land": land_extract,
    "build": build_extract,
    "plan": plan_document,
    "old_plan": old_plan_document,
    "no_numbers": no_numbers_document,
}


# ---------------------------------------------------------------------------------------------
# Workers


def _side_bytes(rng, size, kind):
    if kind == "sig":
        # A detached CMS signature: DER, starting with a SEQUENCE of long form length.
        body = rng.randbytes(size - 4)
        return bytes([0x30, 0x82, (size - 4) >> 8 & 0xFF, (size - 4) & 0xFF]) + body
    head = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    stream = rng.randbytes(max(0, size - len(head) - 64))
    return head + b"3 0 obj\n<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream + \
        b"\nendstream\nendobj\n%%EOF\n"


def write_document(task):
    out, seed, d = task
    rng = random.Random(f"{seed}:doc:{d['index']}")
    w = XmlWriter(pretty=not d["minified"])
    numbers = set()
    BUILDERS[d["kind"]](w, rng, d, numbers)
    data = w.encode(d["encoding"], bom=d["bom"], newline=True)
    if d["broken"]:
        data = data[:int(len(data) * rng.uniform(0.2, 0.9))]
    path = os.path.join(out, d["path"])
    with open(path, "wb") as f:
        f.write(data)
    written = len(data)
    files = 1
    for side in ("sig", "pdf"):
        if d[side]:
            side_path = path + ".sig" if side == "sig" else path[:-4] + ".pdf"
            blob = _side_bytes(rng, d[side], side)
            with open(side_path, "wb") as f:
                f.write(blob)
            written += len(blob)
            files += 1
    intact = not d["broken"]
    main = d["number"] if intact and d["number"] else (min(numbers) if intact and numbers else None)
    return {
        "kind": d["kind"],
        "bytes": written,
        "files": files,
        "numbers": len(numbers) if intact else 0,
        "copy_bytes": len(numbers) * len(data) if intact else 0,
        "main": main,
        "all": sorted(numbers) if intact else [],
    }


def big_chunk(task):
    seed, chunk, first, count, building, region_code, district, block = task
    rng = random.Random(f"{seed}:big:{chunk}")
    region = vocab.REGION_BY_CODE[region_code]
    w = XmlWriter(pretty=True, depth=PLAN_RECORD_DEPTH)
    numbers = set()
    for r in range(first, first + count):
        # A block holds at most 99999 objects; further records go on with the next block's numbers.
        quarter = f"{region_code}:{district}:{int(block) + r // 90000:07d}"
        plan_record(w, rng, region, quarter, r % 90000 + 1, numbers, rng.randint(8, 40), building)
    return w.encode("UTF-8")


def write_big(out_dir, seed, megabytes, pool):
    rng = random.Random(f"{seed}:big")
    region = vocab.REGION_BY_CODE["21"]
    district, block = "01", "0201001"
    quarter = f"21:{district}:{block}"
    head = XmlWriter(pretty=True)
    _plan_head(head, rng, region, quarter, "2024-02-14", "UTF-8")
    switch = XmlWriter(pretty=True, depth=PLAN_RECORD_DEPTH)
    switch.close(BETWEEN_LAND_AND_BUILD[0])
    switch.open(BETWEEN_LAND_AND_BUILD[1])
    tail = XmlWriter(pretty=True, depth=PLAN_RECORD_DEPTH)
    _plan_tail(tail, rng, region, quarter)
    # Size the records from samples that are thrown away, then cut them into chunks:
    # three quarters land records, then buildings.
    land_bytes = len(big_chunk((seed, -1, 0, 600, False, "21", district, block))) / 600
    build_bytes = len(big_chunk((seed, -2, 0, 200, True, "21", district, block))) / 200
    records = max(2, round(megabytes * 1_000_000 / (0.75 * land_bytes + 0.25 * build_bytes)))
    land = records * 3 // 4
    tasks = []
    for first, last, building in ((0, land, False), (land, records, True)):
        for start in range(first, last, BIG_CHUNK_RECORDS):
            count = min(BIG_CHUNK_RECORDS, last - start)
            tasks.append((seed, len(tasks), start, count, building, "21", district, block))
    path = os.path.join(out_dir, f"KPT_21_{district}_{block}_большой.xml")
    with open(path, "wb", buffering=0) as f:
        f.write(head.encode("UTF-8"))
        for task, data in zip(tasks, pool.imap(big_chunk, tasks, chunksize=1)):
            if task[2] == land:
                f.write(switch.encode("UTF-8"))
            f.write(data)
        f.write(tail.encode("UTF-8", newline=True))
    return path, os.path.getsize(path), records


def write_list(path, seed, rows, mains, everything):
    """list.xlsx: a header row, then numbers of which half occur in the corpus, in shuffled order."""
    from openpyxl import Workbook

    rng = random.Random(f"{seed}:list")
    present = rng.sample(mains, min(len(mains), rows // 2))
    absent = set()
    while len(present) + len(absent) < rows:
        region = rng.choice(vocab.ABSENT_REGIONS)
        candidate = "%s:%02d:%07d:%d" % (region, rng.randint(1, 30), rng.randint(100000, 9999999),
                                         rng.randint(1, 5000))
        if candidate not in everything:
            absent.add(candidate)
    numbers = present + sorted(absent)
    rng.shuffle(numbers)
    wb = Workbook(write_only=True)
    ws = wb.create_sheet("Перечень")
    ws.append(["№ п/п", "Кадастровый номер", "Примечание"])
    for k, number in enumerate(numbers, 1):
        ws.append([k, number, rng.choice(vocab.LIST_NOTES)])
    wb.save(path)
    return len(present), len(numbers) - len(present)


def main():
    args = parse_args()
    started = time.monotonic()
    out = os.path.abspath(args.out)
    corpus = os.path.join(out, "corpus")
    big = os.path.join(out, "big")
    for d in (corpus, big):
        if os.path.exists(d):
            if not args.force:
                sys.exit(f"{d} exists; pass --force to replace it")
            shutil.rmtree(d)
    os.makedirs(corpus)
    os.makedirs(big)

    rng = random.Random(f"{args.seed}:plan")
    folders, docs = plan_documents(args, rng)
    for folder in folders.all():
        os.makedirs(os.path.join(corpus, folder), exist_ok=True)

    stats = {"files": 0, "bytes": 0, "numbers": 0, "copy_bytes": 0, "copies": 0}
    kinds = {}
    mains = set()
    everything = set()
    with multiprocessing.Pool(max(1, args.jobs)) as pool:
        tasks = ((corpus, args.seed, d) for d in docs)
        for r in pool.imap_unordered(write_document, tasks, chunksize=32):
            stats["files"] += r["files"]
            stats["bytes"] += r["bytes"]
            stats["copies"] += r["numbers"]
            stats["copy_bytes"] += r["copy_bytes"]
            kinds[r["kind"]] = kinds.get(r["kind"], 0) + 1
            if r["main"]:
                mains.add(r["main"])
            everything.update(r["all"])
        corpus_done = time.monotonic()
        big_summary = None
        if args.big_mb > 0:
            big_summary = write_big(big, args.seed, args.big_mb, pool)
    big_done = time.monotonic()

    listed = None
    if args.list_rows > 0:
        listed = write_list(os.path.join(out, "list.xlsx"), args.seed, args.list_rows, sorted(mains), everything)
    finished = time.monotonic()

    xml_docs = len(docs)
    print(f"corpus:   {corpus}")
    print(f"  files {stats['files']} ({xml_docs} XML documents: "
          + ", ".join(f"{k} {kinds.get(k, 0)}" for k, _ in KIND_WEIGHTS)
          + f"; broken {sum(d['broken'] for d in docs)}, windows-1251 "
          f"{sum(d['encoding'] != 'UTF-8' for d in docs)}, minified {sum(d['minified'] for d in docs)}; "
          f"side files .sig {sum(bool(d['sig']) for d in docs)}, .pdf {sum(bool(d['pdf']) for d in docs)})")
    print(f"  {stats['bytes'] / 1e6:.1f} MB, {len(folders.all())} folders, {len(everything)} distinct numbers, "
          f"{stats['copies']} number-file pairs (a run copies {stats['copy_bytes'] / 1e9:.2f} GB into all_xml_files)")
    print(f"  written in {corpus_done - started:.1f} s")
    if big_summary:
        path, size, records = big_summary
        print(f"big file: {path}\n  {size / 1e6:.1f} MB, {records} records, written in {big_done - corpus_done:.1f} s")
    if listed:
        print(f"list:     {os.path.join(out, 'list.xlsx')}\n  {listed[0]} numbers in the corpus, "
              f"{listed[1]} not, written in {finished - big_done:.1f} s")
    print(f"total time {finished - started:.1f} s")


if __name__ == "__main__":
    main()
