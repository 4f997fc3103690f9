#!/usr/bin/python3
"""Writes the archives that the archive tests read into OUTDIR: registry deliveries, names in
cp866 without the UTF-8 flag, an archive made by Info-ZIP, and hostile archives (bombs, climbing
names, encryption, damage). The bombs are written compactly: their deflate streams repeat one
independently compressed block, so a member of 4 GiB of blanks takes about 4 MB on disk.

Usage: tests/archive/make_archives.py OUTDIR   (needs python3, zip and OpenSSL with its GOST engine)
"""

import functools
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import warnings
import zipfile
import zlib

DATE = (2023, 5, 12, 10, 30, 0)
MIB = 1 << 20


def extract(*numbers):
    """A small land extract carrying the given numbers."""
    body = "".join(f"<cad_number>{n}</cad_number>" for n in numbers)
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f"<extract_about_property_land><common_data>{body}</common_data></extract_about_property_land>\n"
    ).encode()


def long_extract():
    """An extract of 3,000 numbers (some 120 KB): its deflate stream spans several blocks."""
    return extract(*(f"21:04:0501002:{n}" for n in range(1, 3001)))


SIGNATURE_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "signatures", "data")
SIGNER = os.path.join(SIGNATURE_FIXTURES, "test-signer")


@functools.lru_cache(maxsize=None)
def signature(document):
    """A detached GOST R 34.10-2012 signature of the document's bytes, by the tests' signer
    (OpenSSL with its GOST engine); the same bytes for the same document within one run."""
    return subprocess.run(
        ["openssl", "cms", "-engine", "gost", "-sign", "-binary", "-outform", "DER",
         "-signer", SIGNER + ".crt", "-inkey", SIGNER + ".key", "-md", "md_gost12_256"],
        input=document, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout


def zip_bytes(members, method=zipfile.ZIP_DEFLATED):
    """An archive of (ZipInfo or name, bytes) pairs, in order."""
    out = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # duplicate names are written on purpose
        with zipfile.ZipFile(out, "w", method) as archive:
            for info, data in members:
                if isinstance(info, str):
                    info = zipfile.ZipInfo(info, DATE)
                info.compress_type = method
                archive.writestr(info, data)
    return out.getvalue()


class RawNameInfo(zipfile.ZipInfo):
    """A member whose name is stored as the given bytes, without the UTF-8 flag."""

    def __init__(self, raw_name):
        super().__init__(raw_name.decode("cp437"), DATE)
        self.raw_name = raw_name

    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits & ~0x800


def delivery(name, document, with_signature=True):
    """A registry delivery: Response-*.zip holding <name>.zip holding the document (and signature)."""
    inner = [(f"{name}.xml", document)]
    if with_signature:
        inner.append((f"{name}.xml.sig", signature(document)))
    return zip_bytes([(f"{name}.zip", zip_bytes(inner))])


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def with_method(data, method):
    """The one-member archive with its method changed in both headers."""
    data = bytearray(data)
    data[8:10] = struct.pack("<H", method)
    central = struct.unpack_from("<I", data, len(data) - 6)[0]  # from the end record
    data[central + 10 : central + 12] = struct.pack("<H", method)
    return bytes(data)


def patch_all(data, old, new):
    assert old in data
    return data.replace(old, new)


# ---- compact bombs -------------------------------------------------------------------------


def blanks_stream(count_mib):
    """Raw deflate stream of <a>, count_mib MiB of blanks, </a>; its size, and its CRC."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    head = compressor.compress(b"<a>") + compressor.flush(zlib.Z_FULL_FLUSH)
    block = compressor.compress(b" " * MIB) + compressor.flush(zlib.Z_FULL_FLUSH)
    tail = compressor.compress(b"</a>") + compressor.flush(zlib.Z_FINISH)
    crc = zlib.crc32(b"<a>")
    blanks = b" " * MIB
    for _ in range(count_mib):
        crc = zlib.crc32(blanks, crc)
    crc = zlib.crc32(b"</a>", crc)
    return [head, (block, count_mib), tail], 7 + count_mib * MIB, crc


def chunks_size(chunks):
    return sum(len(c) if isinstance(c, bytes) else len(c[0]) * c[1] for c in chunks)


def write_raw_zip(out, members):
    """A ZIP (zip64 where needed) of pre-compressed deflate members: (name, chunks, size, crc)."""
    central = b""
    for name, chunks, size, crc in members:
        offset = out.tell()
        compressed = chunks_size(chunks)
        big = size >= 0xFFFFFFFF or compressed >= 0xFFFFFFFF
        extra = struct.pack("<HHQQ", 1, 16, size, compressed) if big else b""
        sizes = (0xFFFFFFFF, 0xFFFFFFFF) if big else (compressed, size)
        version = 45 if big else 20
        dostime = (DATE[3] << 11) | (DATE[4] << 5)
        dosdate = ((DATE[0] - 1980) << 9) | (DATE[1] << 5) | DATE[2]
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, version, 0, 8, dostime, dosdate, crc, *sizes,
                              len(name), len(extra)) + name + extra)
        for chunk in chunks:
            if isinstance(chunk, bytes):
                out.write(chunk)
            else:
                for _ in range(chunk[1]):
                    out.write(chunk[0])
        central_extra = extra if not big else struct.pack("<HHQQQ", 1, 24, size, compressed, offset)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, version, version, 0, 8, dostime, dosdate, crc,
                               *sizes, len(name), len(central_extra), 0, 0, 0, 0,
                               0xFFFFFFFF if big else offset) + name + central_extra
    start = out.tell()
    out.write(central)
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central), start, 0))


def deflated_faults():
    """Deflated members whose stream or directory entry is wrong, one fault each, every one
    after some 60 KB of good output: (name, chunks, size, crc) for write_raw_zip."""
    document = long_extract()
    compressor = zlib.compressobj(6, zlib.DEFLATED, -15)
    whole = compressor.compress(document) + compressor.flush()
    half = zlib.compressobj(6, zlib.DEFLATED, -15)
    first_half = half.compress(document[: len(document) // 2]) + half.flush(zlib.Z_FULL_FLUSH)
    size, crc = len(document), zlib.crc32(document)
    return [
        (b"crc.xml", [whole], size, crc ^ 1),
        # A final block of the reserved type 3 after a full flush.
        (b"damaged.xml", [first_half, b"\x07" + bytes(64)], size, crc),
        (b"cut.xml", [first_half], size, crc),
        (b"longer.xml", [whole], size - 10, crc),
        (b"shorter.xml", [whole], size + 10, crc),
    ]


def raw_zip_bytes(members):
    out = io.BytesIO()
    write_raw_zip(out, members)
    return out.getvalue()


# ---- the fixtures --------------------------------------------------------------------------


def make_good(out):
    write(f"{out}/good/Response-80000001.zip",
          delivery("report-1a2b3c4d", extract("21:04:0501002:37", "21:04:0501002:38")))
    # The member stream's own test reads it in pieces of every size, and the document beside it.
    write(f"{out}/good/long.zip", zip_bytes([("long.xml", long_extract())]))
    write(f"{out}/good/long.xml", long_extract())
    # Names as the archiver of Russian Windows writes them, a name in UTF-8 without the flag,
    # and one with the flag; a folder entry; signatures in both forms; a member that is neither.
    write(f"{out}/good/names.zip", zip_bytes([
        (RawNameInfo("Выписки/".encode("cp866")), b""),
        (RawNameInfo("Выписки/участок 5.xml".encode("cp866")), extract("21:04:0501002:5")),
        (RawNameInfo("Выписки/участок 5_xml.sig".encode("cp866")), signature(extract("21:04:0501002:5"))),
        (RawNameInfo("Планы/план.xml".encode("utf-8")), extract("21:04:0501003:1")),
        ("Справка.XML", extract("21:04:0501003:2")),
        ("Справка.XML.p7s", signature(extract("21:04:0501003:2"))),
        ("readme.txt", b"not a document"),
    ]))
    # Info-ZIP's own archive of a small tree, with folder entries.
    with tempfile.TemporaryDirectory() as tree:
        os.makedirs(f"{tree}/a/b")
        write(f"{tree}/a/one.xml", extract("21:04:0501004:1"))
        write(f"{tree}/a/b/two.xml", extract("21:04:0501004:2"))
        write(f"{tree}/a/b/two.xml.sgn", signature(extract("21:04:0501004:2")))
        target = os.path.abspath(f"{out}/good/infozip.zip")
        subprocess.run(["zip", "-q", "-r", "-X", target, "a"], cwd=tree, check=True)


def make_hostile(out):
    good = delivery("doc", extract("21:04:0501002:37"))
    write(f"{out}/hostile/empty.zip", b"")
    write(f"{out}/hostile/not-a-zip.zip", b"<?xml version='1.0'?><not>a zip</not>\n")
    write(f"{out}/hostile/truncated.zip", good[: len(good) // 2])
    stored = zip_bytes([("doc.xml", extract("21:04:0501002:37"))], zipfile.ZIP_STORED)
    local_crc = struct.pack("<I", zlib.crc32(extract("21:04:0501002:37")))
    write(f"{out}/hostile/crc.zip", patch_all(stored, local_crc, b"\x01\x02\x03\x04"))
    # Method 77 is no method at all; the bytes are the stored document.
    write(f"{out}/hostile/method.zip", with_method(stored, 77))
    write(f"{out}/hostile/climbing.zip", zip_bytes([
        ("../../evil.xml", extract("21:04:0501002:1")),
        ("/absolute/root.xml", extract("21:04:0501002:2")),
        ("C:\\Windows\\drive.xml", extract("21:04:0501002:3")),
    ]))
    write(f"{out}/hostile/entity.zip", zip_bytes([
        ("entity.xml", b'<?xml version="1.0"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/hostname">]>\n<a>&e;</a>\n'),
    ]))
    write(f"{out}/hostile/duplicate.zip", zip_bytes([
        ("dup.xml", extract("21:04:0501002:1")),
        ("dup.xml", extract("21:04:0501002:2")),
    ]))
    with tempfile.TemporaryDirectory() as tree:
        write(f"{tree}/secret.xml", extract("21:04:0501002:9"))
        target = os.path.abspath(f"{out}/hostile/encrypted.zip")
        subprocess.run(["zip", "-q", "-X", "-P", "password", target, "secret.xml"], cwd=tree, check=True)
    with open(f"{out}/hostile/deflated.zip", "wb") as f:
        write_raw_zip(f, deflated_faults())
    # 40 archives, each inside the next, the innermost holding a document.
    nested = zip_bytes([("deep.xml", extract("21:04:0501002:40"))])
    for level in range(39, 0, -1):
        nested = zip_bytes([(f"level{level}.zip", nested)], zipfile.ZIP_STORED)
    write(f"{out}/hostile/nest40.zip", nested)
    # A member of 4 GiB of blanks inside one element.
    chunks, size, crc = blanks_stream(4096)
    with open(f"{out}/hostile/blanks.zip", "wb") as f:
        write_raw_zip(f, [(b"blanks.xml", chunks, size, crc)])
    # 10 archives of 10 members of 256 MiB of blanks each.
    chunks, size, crc = blanks_stream(256)
    inner = raw_zip_bytes([(f"m{i}.xml".encode(), chunks, size, crc) for i in range(10)])
    write(f"{out}/hostile/ten-by-ten.zip", zip_bytes([(f"inner{i}.zip", inner) for i in range(10)]))
    # The same stored: the inner archives pass the ratio cap, the bytes per archive do not.
    write(f"{out}/hostile/ten-by-ten-stored.zip",
          zip_bytes([(f"inner{i}.zip", inner) for i in range(10)], zipfile.ZIP_STORED))


def make_run_inputs(out):
    """The same documents packed as deliveries and a zipped folder, and unpacked; one document
    per folder level, so that the walk order is the same for both."""
    documents = [
        ("d1", "report-a", extract("21:01:0000001:1", "21:01:0000001:2"), ".xml.sig"),
        ("d1/d2", "report-b", extract("21:01:0000001:3"), "_xml.sig"),
        ("d1/d2/d3", "plan", extract("21:01:0000001:4"), None),
        ("d1/d2/d3/d4/Выписки", "участок 5", extract("21:01:0000001:5"), ".xml.p7s"),
        ("d1/d2/d3/d4/Выписки/d5", "участок 6", extract("21:01:0000001:6", "21:01:0000001:7"), None),
    ]
    stamp = time.mktime(DATE + (0, 0, -1))
    for folder, name, data, suffix in documents:
        files = [(f"{name}.xml", data)]
        if suffix:
            files.append((name + suffix, signature(data)))
        for file_name, content in files:
            path = f"{out}/run/unpacked/{folder}/{file_name}"
            write(path, content)
            os.utime(path, (stamp, stamp))
    for index, (folder, name, data, suffix) in enumerate(documents[:2], start=1):
        inner = zip_bytes([(f"{name}.xml", data), (name + suffix, signature(data))])
        write(f"{out}/run/packed/{folder}/Response-8000000{index}.zip", zip_bytes([(f"{name}.zip", inner)]))
    write(f"{out}/run/packed/d1/d2/d3/plan.xml", documents[2][2])
    os.utime(f"{out}/run/packed/d1/d2/d3/plan.xml", (stamp, stamp))
    write(f"{out}/run/packed/d1/d2/d3/d4/Выписки.zip", zip_bytes([
        (RawNameInfo("Выписки/участок 5.xml".encode("cp866")), documents[3][2]),
        (RawNameInfo("Выписки/участок 5.xml.p7s".encode("cp866")), signature(documents[3][2])),
        (RawNameInfo("Выписки/d5/участок 6.xml".encode("cp866")), documents[4][2]),
    ]))
    # One name in a folder and in an archive, both holding the same number.
    write(f"{out}/same-name/a.xml", extract("21:04:0501002:37"))
    write(f"{out}/same-name/x.zip", zip_bytes([
        ("a.xml", extract("21:04:0501002:37", "21:04:0501002:38")),
        ("a.xml.sig", signature(extract("21:04:0501002:37", "21:04:0501002:38"))),
    ]))


def make_faulty_folder(out):
    """A folder as a user may have it after failed downloads: one good delivery, one cut short,
    one with a flipped byte, and a document that is not well-formed."""
    good = delivery("report-good", extract("21:05:0000001:1"))
    write(f"{out}/faulty/Response-1.zip", good)
    cut = delivery("report-cut", extract("21:05:0000001:2"))
    write(f"{out}/faulty/Response-2.zip", cut[: len(cut) * 3 // 5])
    # Stored throughout, so that the flipped digit lies in the bytes the CRC covers.
    inner = zip_bytes([("report-flip.xml", extract("21:05:0000001:3"))], zipfile.ZIP_STORED)
    flipped = zip_bytes([("report-flip.zip", inner)], zipfile.ZIP_STORED)
    write(f"{out}/faulty/Response-3.zip", flipped.replace(b"21:05:0000001:3", b"21:05:0000001:8", 1))
    write(f"{out}/faulty/broken.xml", b"<root><cad_number>21:05:0000001:4</cad_number></wrong>\n")


def signature_fixture(name):
    with open(os.path.join(SIGNATURE_FIXTURES, name), "rb") as f:
        return f.read()


def make_signed(out):
    """Documents with the signatures of tests/signatures/data beside them: deliveries (a ZIP
    holding a ZIP), an archive of more members than a delivery, and files; one of each outcome."""
    document = signature_fixture("document.xml")
    changed = document.replace(b"21:04:0501002:37", b"21:04:0501002:39")  # one digit
    signed_2012 = signature_fixture("document.gost2012_256.sig")
    others = signature_fixture("other.gost2012_256.sig")
    deliveries = [
        ("gost2012", document, [(".xml.sig", signed_2012)]),
        ("gost2001", document, [(".xml.sig", signature_fixture("document.gost2001.sig"))]),
        ("gost2012-512", document, [(".xml.sig", signature_fixture("document.gost2012_512.sig"))]),
        ("changed", changed, [(".xml.sig", signed_2012)]),
        ("others", document, [(".xml.sig", others)]),
        ("damaged", document, [(".xml.sig", signed_2012[: len(signed_2012) // 2])]),
        ("empty", document, [(".xml.sig", b"")]),
        ("not-a-signature", document, [(".xml.sig", b"<signature/>")]),
        ("two", document, [(".xml.sig", others), ("_xml.sig", signed_2012)]),
    ]
    for index, (name, data, signatures) in enumerate(deliveries, start=1):
        stem = f"report-{name}"
        inner = [(f"{stem}.xml", data)] + [(stem + suffix, sig) for suffix, sig in signatures]
        write(f"{out}/signed/Response-{index}.zip", zip_bytes([(f"{stem}.zip", zip_bytes(inner))]))
    # More members than a delivery: read after the listing, through the archive reader.
    write(f"{out}/signed/many.zip", zip_bytes(
        [(f"many-{i}.xml", document if i != 3 else changed) for i in range(1, 6)] +
        [(f"many-{i}.xml.sig", signed_2012) for i in range(1, 6)]))
    write(f"{out}/signed/files/plan.xml", document)
    write(f"{out}/signed/files/plan.xml.sig", signature_fixture("document.gost2012_256_noattr.sig"))
    write(f"{out}/signed/files/unsigned.xml", document)
    # Larger than any real signature: not read past its first megabyte.
    write(f"{out}/signed/files/oversized.xml", document)
    write(f"{out}/signed/files/oversized.xml.sig", signed_2012 + bytes(MIB))


def make_unholdable_names(out):
    """Members named as Linux allows and Windows does not."""
    names = ["q?.xml", "st*r.xml", "lt<.xml", "gt>.xml", "pi|pe.xml", 'qu"ote.xml', "tab\t.xml"]
    write(f"{out}/unholdable/names.zip",
          zip_bytes([(name, extract(f"21:06:0000001:{i + 1}")) for i, name in enumerate(names)]))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    make_good(out)
    make_hostile(out)
    make_run_inputs(out)
    make_faulty_folder(out)
    make_unholdable_names(out)
    make_signed(out)


if __name__ == "__main__":
    main()
