#!/usr/bin/python3
"""Writes a list of ROWS rows as a spreadsheet application saves one (shared strings in
UTF-8, a date style, a dimension): row number, cadastral number, address, area, date.
The package is written directly, since openpyxl's fast writer stores every text inline
as character references, which no spreadsheet application does.

Usage: make_list.py OUTPUT.xlsx ROWS
Also writes OUTPUT.numbers.txt: the listed numbers, one per line, for the driver's map.
"""

import random
import sys
import zipfile
from xml.sax.saxutils import escape

STREETS = ["Ленина", "Гагарина", "Садовая", "Московский проспект", "Композиторов Воробьевых", "Ярославская"]
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PACKAGE_REL = "http://schemas.openxmlformats.org/package/2006/relationships"


def column_name(index):
    return "ABCDE"[index]


def main():
    output, rows = sys.argv[1], int(sys.argv[2])
    rng = random.Random(17)
    strings, string_index = [], {}

    def shared(text):
        if text not in string_index:
            string_index[text] = len(strings)
            strings.append(text)
        return string_index[text]

    sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="%s"><dimension ref="A1:E%d"/><sheetData>' % (MAIN, rows + 1)]
    labels = ["№", "Кадастровый номер", "Адрес", "Площадь, кв. м", "Дата записи"]
    sheet.append('<row r="1">' + "".join('<c r="%s1" t="s"><v>%d</v></c>' % (column_name(i), shared(l)) for i, l in enumerate(labels)) + "</row>")
    for row in range(1, rows + 1):
        r = row + 1
        number = "21:%02d:%07d:%d" % (rng.randint(1, 30), rng.randint(100000, 9999999), row % 99999 + 1)
        address = "Чувашская Республика, г. Чебоксары, ул. %s, д. %d" % (rng.choice(STREETS), rng.randint(1, 200))
        sheet.append(
            '<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="s"><v>%d</v></c><c r="C%d" t="s"><v>%d</v></c>'
            '<c r="D%d"><v>%s</v></c><c r="E%d" s="1"><v>%d</v></c></row>'
            % (r, r, row, r, shared(number), r, shared(address), r, repr(round(rng.uniform(10, 5000), 1)), r, 40179 + row % 5000)
        )
    sheet.append("</sheetData></worksheet>")
    sst = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="%s" count="%d" uniqueCount="%d">' % (MAIN, len(strings), len(strings))]
    sst.extend("<si><t>%s</t></si>" % escape(s) for s in strings)
    sst.append("</sst>")

    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (PACKAGE_REL, REL),
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Список" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL),
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>' % (PACKAGE_REL, REL, REL, REL),
        "xl/styles.xml": '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
        '<fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>' % MAIN,
        "xl/sharedStrings.xml": "".join(sst),
        "xl/worksheets/sheet1.xml": "".join(sheet),
    }
    with open(output + ".numbers.txt", "w", encoding="utf-8") as numbers:
        numbers.writelines(text + "\n" for text in strings if text.startswith("21:"))
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as package:
        for name, content in parts.items():
            package.writestr(name, content.encode("utf-8"))


if __name__ == "__main__":
    main()
