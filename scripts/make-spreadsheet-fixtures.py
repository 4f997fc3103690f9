#!/usr/bin/python3
"""Makes the fixture workbooks of tests/spreadsheet/data/.

The generated files are committed, so nothing here runs at build or test time.
Run it again after changing a fixture:

    apt-get install -y python3-openpyxl python3-xlwt            # always needed
    apt-get install -y libreoffice-calc-nogui                    # optional
    /usr/bin/python3 scripts/make-spreadsheet-fixtures.py   (Debian's Python, which has them)

Files:
  list_openpyxl.xlsx     a list written by openpyxl (shared strings, a date, a truth
                         value, a blank cell, a number with blanks around it, a second
                         worksheet whose numbers must not be read)
  list_xlwt.xls          the same list as a legacy workbook written by xlwt
  list_libreoffice.xlsx  list_openpyxl.xlsx saved by LibreOffice Calc (headless), a real
  list_libreoffice.xls   spreadsheet application, as .xlsx and as .xls
  encrypted.xlsx         the shape of a password-protected .xlsx as Excel writes it: an
                         OLE compound file holding the streams EncryptionInfo and
                         EncryptedPackage instead of a zip package (contents are filler)
  damaged.xls            an OLE compound file whose Workbook stream is no BIFF data

and in tests/xls_reader/data/:
  formulas.fods          a list as a person makes it in Calc: a merged title row above the
                         header, a blank header cell, the number column built by formulas,
                         formulas giving numbers, texts, dates, truth values and errors,
                         typed truth values, cells holding text around a number or two numbers
  formulas_libreoffice.xls   formulas.fods saved by LibreOffice Calc as .xls and as .xlsx
  formulas_libreoffice.xlsx

LibreOffice is used only here, to make files once; when it is missing, its files are
left as they are.
"""

import datetime
import html
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import openpyxl
import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "spreadsheet", "data")
FORMULA_DATA = os.path.join(HERE, "..", "tests", "xls_reader", "data")

LABELS = ["Номер п/п", "Кадастровый номер", "Адрес", "Дата", "Площадь", "Проверено"]
ROWS = [
    [1, "21:04:0501002:37", "Чебоксары, ул. Ленина, 1", datetime.datetime(2023, 5, 17), 612.5, True],
    [2, " 21:04:0501002:4 ", "Чебоксары, ул. Ленина, 3", datetime.datetime(2024, 1, 9), 1200, False],
    [3, "21:04:0501002:5", None, None, None, None],
    [4, None, "нет номера", None, 15, None],
    [5, "21:04:0501002:37", "повтор", None, None, True],
    [6, "не номер", "текст", None, None, None],
]
OTHER_SHEET = [["Кадастровый номер"], ["77:01:0001001:1"]]


def write_openpyxl(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Список"
    sheet.append(LABELS)
    for row in ROWS:
        sheet.append(row)
    for cell in sheet["D"][1:]:
        cell.number_format = "DD.MM.YYYY"
    other = book.create_sheet("Другой")
    for row in OTHER_SHEET:
        other.append(row)
    book.save(path)


def write_xlwt(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Список")
    date_style = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    for column, label in enumerate(LABELS):
        sheet.write(0, column, label)
    for row_index, row in enumerate(ROWS, start=1):
        for column, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, datetime.datetime):
                sheet.write(row_index, column, value, date_style)
            else:
                sheet.write(row_index, column, value)
    other = book.add_sheet("Другой")
    for row_index, row in enumerate(OTHER_SHEET):
        for column, value in enumerate(row):
            other.write(row_index, column, value)
    book.save(path)


# The formulas carry no stored results: Calc computes each one on loading, as it does for a
# sheet it shows, so the saved files hold what a person's own Calc would store.
def write_formula_sheet(path):
    def text(value):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % html.escape(value)

    def number(value):
        return '<table:table-cell office:value-type="float" office:value="%s"/>' % value

    def date(value):
        return '<table:table-cell table:style-name="date" office:value-type="date" office:date-value="%s"/>' % value

    def truth(value):
        return '<table:table-cell table:style-name="truth" office:value-type="boolean" office:boolean-value="%s"/>' % value

    def formula(expression, style=None):
        styled = ' table:style-name="%s"' % style if style else ""
        return '<table:table-cell table:formula="of:=%s"%s/>' % (html.escape(expression), styled)

    blank = "<table:table-cell/>"
    rows = [
        '<table:table-cell table:number-columns-spanned="3" office:value-type="string">'
        "<text:p>Ведомость участков на 2024 год</text:p></table:table-cell>"
        "<table:covered-table-cell/><table:covered-table-cell/>",
        "".join(text(label) for label in ["Квартал", "Участок", "Кадастровый номер", "Площадь, м2", "Площадь, га",
                                          "Адрес", "Дата", "Дата+30", "Проверено"])
        + blank + text("Ошибка"),
    ]
    parcels = [("21:04:0501002", 37, 12500, "2024-01-09", "true"), ("21:04:0501002", 4, 800, "2024-02-10", "false"),
               ("21:04:0501002", 5, 1500, "2024-03-11", "true")]
    for index, (block, parcel, area, day, checked) in enumerate(parcels):
        row = index + 3
        rows.append(
            text(block) + number(parcel) + formula('[.A%d]&":"&[.B%d]' % (row, row)) + number(area)
            + formula("[.D%d]/10000" % row) + formula('CONCATENATE("Чебоксары, ул. Ленина, ";[.B%d])' % row)
            + date(day) + formula("[.G%d]+30" % row, "date") + truth(checked) + formula("[.D%d]>1000" % row)
            + (formula("1/0") if index != 1 else number(1)))
    rows.append(blank * 2 + text("КН 21:04:0501000:5 (участок)") + number(10) + blank + formula('""'))
    rows.append(blank * 2 + text("21:04:0501002:37;21:04:0501000:7") + number(11))
    body = "".join("<table:table-row>%s</table:table-row>" % row for row in rows)
    with open(path, "w", encoding="utf-8") as out:
        out.write(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
            ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
            ' xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"'
            ' xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"'
            ' office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n'
            "<office:automatic-styles>"
            '<number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text>'
            '<number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/>'
            "</number:date-style>"
            '<number:boolean-style style:name="N2"><number:boolean/></number:boolean-style>'
            '<style:style style:name="date" style:family="table-cell" style:data-style-name="N1"/>'
            '<style:style style:name="truth" style:family="table-cell" style:data-style-name="N2"/>'
            "</office:automatic-styles>\n"
            '<office:body><office:spreadsheet><table:table table:name="Список">\n%s\n'
            "</table:table></office:spreadsheet></office:body></office:document>\n" % body.replace("</table:table-row>", "</table:table-row>\n"))


def convert_with_libreoffice(source, suffix, filter_name, target):
    soffice = shutil.which("soffice")
    if soffice is None:
        print("soffice not found: %s left as it is" % target, file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as work:
        # A profile of its own, so that a desktop session's LibreOffice is not disturbed.
        profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
        subprocess.run(
            [soffice, profile, "--headless", "--convert-to", suffix + ":" + filter_name, "--outdir", work, source],
            check=True,
            stdout=subprocess.DEVNULL,
        )
        produced = os.path.join(work, os.path.splitext(os.path.basename(source))[0] + "." + suffix)
        shutil.copyfile(produced, target)


# The smallest OLE compound file (version 3, 512-byte sectors) holding the given streams,
# each padded to 4096 bytes so that all of them live in regular sectors.
def write_compound_file(path, streams):
    sector = 512
    free, end_of_chain, fat_sector = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
    padded = [(name, data.ljust(max(4096, len(data)), b"\0")) for name, data in streams]
    fat = [fat_sector, end_of_chain]  # sector 0 holds the FAT, sector 1 the directory
    starts = []
    for _, data in padded:
        count = (len(data) + sector - 1) // sector
        first = len(fat)
        starts.append(first)
        fat.extend(range(first + 1, first + count))
        fat.append(end_of_chain)
    assert len(fat) <= sector // 4 and len(padded) <= 3
    fat.extend([free] * (sector // 4 - len(fat)))

    def entry(name, kind, child, right, start, size):
        encoded = (name + "\0").encode("utf-16-le")
        return (
            encoded.ljust(64, b"\0")
            + struct.pack("<HBBIII", len(encoded), kind, 1, 0xFFFFFFFF, right, child)
            + b"\0" * 16 + b"\0" * 4 + b"\0" * 16
            + struct.pack("<IQ", start, size)
        )

    directory = entry("Root Entry", 5, 1 if padded else 0xFFFFFFFF, 0xFFFFFFFF, end_of_chain, 0)
    for index, ((name, data), start) in enumerate(zip(padded, starts)):
        right = index + 2 if index + 1 < len(padded) else 0xFFFFFFFF
        directory += entry(name, 2, 0xFFFFFFFF, right, start, len(data))
    directory = directory.ljust(sector, b"\0")

    header = (
        bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16
        + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
        + struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end_of_chain, 0, end_of_chain, 0)
        + struct.pack("<I", 0) + struct.pack("<I", free) * 108
    )
    with open(path, "wb") as out:
        out.write(header + struct.pack("<%dI" % len(fat), *fat) + directory)
        for _, data in padded:
            out.write(data)


def main():
    os.makedirs(DATA, exist_ok=True)
    openpyxl_list = os.path.join(DATA, "list_openpyxl.xlsx")
    write_openpyxl(openpyxl_list)
    write_xlwt(os.path.join(DATA, "list_xlwt.xls"))
    convert_with_libreoffice(openpyxl_list, "xlsx", "Calc MS Excel 2007 XML", os.path.join(DATA, "list_libreoffice.xlsx"))
    convert_with_libreoffice(openpyxl_list, "xls", "MS Excel 97", os.path.join(DATA, "list_libreoffice.xls"))
    write_compound_file(
        os.path.join(DATA, "encrypted.xlsx"),
        [("EncryptionInfo", b"\x04\x00\x04\x00\x40\x00\x00\x00"), ("EncryptedPackage", b"\x17" * 64)],
    )
    write_compound_file(os.path.join(DATA, "damaged.xls"), [("Workbook", b"not BIFF records " * 16)])
    formula_sheet = os.path.join(FORMULA_DATA, "formulas.fods")
    write_formula_sheet(formula_sheet)
    for suffix, filter_name in [("xlsx", "Calc MS Excel 2007 XML"), ("xls", "MS Excel 97")]:
        target = os.path.join(FORMULA_DATA, "formulas_libreoffice." + suffix)
        convert_with_libreoffice(formula_sheet, suffix, filter_name, target)


if __name__ == "__main__":
    main()
