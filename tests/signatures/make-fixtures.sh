#!/usr/bin/env bash
# Makes the signature fixtures of tests/signatures/data with OpenSSL and its GOST engine
# (Debian's libengine-gost-openssl), as a registry signs its documents: a self-signed
# certificate per algorithm and detached DER CMS signatures of two small documents, and the
# key and certificate that sign the test archives' documents. The signatures are random each
# time; the committed ones are what the tests read.
# Usage: tests/signatures/make-fixtures.sh
set -euo pipefail

data=$(cd "$(dirname "$0")" && pwd)/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"

cat >"$data/document.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<extract_about_property_land><details_statement><group_top_requisites><date_formation>2023-07-27</date_formation><registration_number>КУВИ-001/2023-169870564</registration_number></group_top_requisites></details_statement><cad_number>21:04:0501002:37</cad_number></extract_about_property_land>
XML
cat >"$data/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<extract_about_property_land><cad_number>21:04:0501002:38</cad_number></extract_about_property_land>
XML

# sign NAME ALGORITHM PARAMSET DIGEST ORGANISATION: a key, its certificate, and signatures.
sign() {
  local name=$1 algorithm=$2 paramset=$3 digest=$4 organisation=$5
  local subject="/CN=Тестовый подписант ${name}"
  if [ -n "$organisation" ]; then subject="/O=${organisation}${subject}"; fi
  openssl genpkey -engine gost -algorithm "$algorithm" -pkeyopt "paramset:$paramset" -out "$work/$name.key" 2>/dev/null
  openssl req -engine gost -new -x509 -utf8 -key "$work/$name.key" -subj "$subject" -days 3650 \
    -"$digest" -out "$work/$name.crt" 2>/dev/null
  openssl cms -engine gost -sign -binary -outform DER -in "$data/document.xml" -signer "$work/$name.crt" \
    -inkey "$work/$name.key" -md "$digest" -out "$data/document.$name.sig" 2>/dev/null
}

sign gost2001 gost2001 A md_gost94 "Филиал ФГБУ «ФКП Росреестра»"
sign gost2012_256 gost2012_256 A md_gost12_256 "Управление Росреестра"
sign gost2012_512 gost2012_512 A md_gost12_512 ""
# Without signed attributes: the signature is over the document's digest itself.
openssl cms -engine gost -sign -binary -noattr -outform DER -in "$data/document.xml" \
  -signer "$work/gost2012_256.crt" -inkey "$work/gost2012_256.key" -md md_gost12_256 \
  -out "$data/document.gost2012_256_noattr.sig" 2>/dev/null
# Another document's signature.
openssl cms -engine gost -sign -binary -outform DER -in "$data/other.xml" -signer "$work/gost2012_256.crt" \
  -inkey "$work/gost2012_256.key" -md md_gost12_256 -out "$data/other.gost2012_256.sig" 2>/dev/null
# Two signers in one signature (both GOST 2012, 256 bits: OpenSSL 3.0 cannot mix digests here).
sign second_signer gost2012_256 B md_gost12_256 "Второй подписант"
openssl cms -engine gost -sign -binary -outform DER -in "$data/document.xml" -md md_gost12_256 \
  -signer "$work/gost2012_256.crt" -inkey "$work/gost2012_256.key" \
  -signer "$work/second_signer.crt" -inkey "$work/second_signer.key" \
  -out "$data/document.two_signers.sig" 2>/dev/null
rm "$data/document.second_signer.sig"
# The 2012 signer's key and certificate sign the test archives' documents (make_archives.py).
cp "$work/gost2012_256.key" "$data/test-signer.key"
cp "$work/gost2012_256.crt" "$data/test-signer.crt"

# Each one verifies as made (the tests check the rest).
for sig in "$data"/document.gost*.sig "$data"/document.two_signers.sig; do
  openssl cms -engine gost -verify -binary -inform DER -in "$sig" -content "$data/document.xml" -noverify \
    -out /dev/null 2>/dev/null
done
