#!/usr/bin/python3
"""Writes examples/list.xlsx: a short list of cadastral numbers to match against the example
documents. About half of them occur in the documents of this folder, the rest occur nowhere.
The workbook comes out byte for byte the same on every run.

Usage: examples/make_list.py   (needs python3-openpyxl)
"""

import datetime
import io
import os
import zipfile

from openpyxl import Workbook

ROWS = [
    # number, address; the comment says where the number occurs in this folder
    ("21:04:0501002:37", "с. Шихазаны, ул. Молодежная, д. 12"),  # land extract, building extract, sig beside
    ("21:04:0501002:999", "с. Шихазаны, ул. Молодежная, д. 14"),  # nowhere
    ("21:04:0501002:112", "с. Шихазаны, ул. Молодежная, д. 12"),  # building extract (nested Cyrillic folder)
    ("21:01:0101001:7", "г. Канаш, ул. Ленина, д. 40"),  # nowhere
    ("21:04:0501003:2", "с. Шихазаны, ул. Школьная, д. 5"),  # modern cadastral plan of territory
    ("21:04:0501005:12", "д. Малые Бикшихи, ул. Лесная, д. 7"),  # nowhere
    ("21:04:0501001:15", "с. Шихазаны, ул. Центральная"),  # old plan: attribute and element in a namespace
    ("21:02:0304011:45", "пгт Урмары, ул. Мира, д. 3"),  # nowhere
    ("21:04:0501002:101", "с. Шихазаны"),  # land extract, under included objects
    ("21:04:0501003:380", "с. Шихазаны, ул. Школьная"),  # nowhere
]
FIXED_TIME = datetime.datetime(2024, 3, 1, 9, 0, 0)


def build_workbook():
    wb = Workbook()
    ws = wb.active
    ws.title = "Перечень"
    ws.append(["№ п/п", "Кадастровый номер", "Адрес (местоположение)"])
    for k, (number, address) in enumerate(ROWS, 1):
        ws.append([k, number, address])
    ws.column_dimensions["B"].width = 22
    ws.column_dimensions["C"].width = 40
    wb.properties.creator = "Morwick examples"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    buffer = io.BytesIO()
    wb.save(buffer)
    return buffer.getvalue()


def with_fixed_entry_times(data):
    """The same package with every entry stamped FIXED_TIME, so that the bytes never change."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as src, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as dst:
        for info in src.infolist():
            entry = zipfile.ZipInfo(info.filename, date_time=FIXED_TIME.timetuple()[:6])
            entry.compress_type = zipfile.ZIP_DEFLATED
            dst.writestr(entry, src.read(info.filename))
    return out.getvalue()


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "list.xlsx")
    with open(path, "wb") as f:
        f.write(with_fixed_entry_times(build_workbook()))
    print(path)


if __name__ == "__main__":
    main()
