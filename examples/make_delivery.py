#!/usr/bin/python3
"""Writes examples/Выгрузка из ЕГРН/Response-80000001.zip: the land extract of this folder and its
detached signature as the registry delivers them, an archive Response-<n>.zip holding an inner
archive report-<id>.zip that holds report-<id>.xml and report-<id>.xml.sig. The archive comes
out byte for byte the same on every run. The signature is a real GOST R 34.10-2012 one, made by the
tests' signer (tests/signatures/data/test-signer.*) with `openssl cms -engine gost -sign -binary
-outform DER -md md_gost12_256`.

Usage: examples/make_delivery.py
"""

import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = "land_extract_21_04_0501002_37.xml"
NAME = "report-1a2b3c4d"
DATE = (2023, 5, 12, 9, 41, 26)


def zip_bytes(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in members:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    return out.getvalue()


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def main():
    inner = zip_bytes([(f"{NAME}.xml", read(DOCUMENT)), (f"{NAME}.xml.sig", read(DOCUMENT + ".sig"))])
    folder = os.path.join(HERE, "Выгрузка из ЕГРН")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Response-80000001.zip"), "wb") as f:
        f.write(zip_bytes([(f"{NAME}.zip", inner)]))


if __name__ == "__main__":
    main()
