#!/usr/bin/python3
"""The reference: openpyxl reading the list and writing the updated workbook with the same
three added columns, in one of two ways:

  plain   the ordinary way: load_workbook, set the added cells, save
  stream  openpyxl's fastest modes: read-only reading, write-only writing

Usage: reference.py plain|stream LIST.xlsx OUTPUT.xlsx NUMBERS_PER_FILE
Prints wall_seconds=..., cpu_seconds=... (the whole process) and peak_rss_kib=...
"""

import os
import resource
import sys
import time

import openpyxl

ADDED = ["Найденные файлы", "Смежные кадастровые номера", "Кадастровый блок"]


def attribution(values, per_file):
    numbers = sorted({str(v).strip() for v in values if v is not None})
    file_of = {number: "/data/xml/file_%d.xml" % (index // per_file) for index, number in enumerate(numbers)}
    numbers_of = {}
    for number, path in file_of.items():
        numbers_of.setdefault(path, []).append(number)
    return file_of, numbers_of


def added_cells(value, file_of, numbers_of):
    key = str(value).strip() if value is not None else None
    path = file_of.get(key)
    if path is None:
        return [None, None, None]
    adjacent = ", ".join(n for n in sorted(numbers_of[path]) if n != key)
    return [os.path.basename(path), adjacent or None, ":".join(key.split(":")[:3])]


def plain(source, output, per_file):
    book = openpyxl.load_workbook(source)
    sheet = book.worksheets[0]
    labels = [cell.value for cell in sheet[1]]
    column = labels.index("Кадастровый номер") + 1
    values = [sheet.cell(row=r, column=column).value for r in range(2, sheet.max_row + 1)]
    file_of, numbers_of = attribution(values, per_file)
    first_added = len(labels) + 1
    for offset, label in enumerate(ADDED):
        sheet.cell(row=1, column=first_added + offset, value=label)
    for r, value in enumerate(values, start=2):
        for offset, cell in enumerate(added_cells(value, file_of, numbers_of)):
            sheet.cell(row=r, column=first_added + offset, value=cell)
    book.save(output)


def stream(source, output, per_file):
    book = openpyxl.load_workbook(source, read_only=True)
    rows = [list(row) for row in book.worksheets[0].iter_rows(values_only=True)]
    book.close()
    labels, data = rows[0], rows[1:]
    column = labels.index("Кадастровый номер")
    file_of, numbers_of = attribution([row[column] for row in data], per_file)
    out = openpyxl.Workbook(write_only=True)
    sheet = out.create_sheet()
    sheet.append(list(labels) + ADDED)
    for row in data:
        sheet.append(list(row) + added_cells(row[column], file_of, numbers_of))
    out.save(output)


def main():
    mode, source, output, per_file = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    start = time.perf_counter()
    {"plain": plain, "stream": stream}[mode](source, output, per_file)
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print("wall_seconds=%.3f" % (time.perf_counter() - start))
    print("cpu_seconds=%.3f" % (usage.ru_utime + usage.ru_stime))
    print("peak_rss_kib=%d" % usage.ru_maxrss)


if __name__ == "__main__":
    main()
