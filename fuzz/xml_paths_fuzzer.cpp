// Feeds the same bytes to the plain-document reader and to libxml2 and fails on any
// difference: in the numbers, in success against failure, or in the failure's text.
// The plain reader is also run with a small buffer, so that documents are cut at every
// place, and in parts on several threads; whenever it takes a document, its numbers must be
// libxml2's. Its wide scans must agree with the portable byte-at-a-time form at every width
// the processor runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scan_outcome.hpp"
#include "text/cadastral_number.hpp"
#include "text/number_set.hpp"
#include "xml/byte_scan.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"
#include "xml/plain_document_in_parts.hpp"
#include "xml/plain_document_scanner.hpp"

namespace {

morwick::testing::ScanOutcome scan(std::string_view document, morwick::CadastralNumberSearch& search,
                                   morwick::XmlScanPath path) {
  morwick::MemoryByteSource source{std::string(document)};
  return morwick::testing::scan_outcome(source, search, path);
}

// The character check over the whole document and the text scan from every sixteenth byte,
// at each wider width against a byte at a time.
void compare_scan_widths(std::string_view document) {
  using morwick::ScanWidth;
  const char* begin = document.data();
  const char* end = begin + document.size();
  const morwick::CharacterCheck bytes = morwick::check_xml_characters_at(ScanWidth::bytes, begin, document.size());
  for (const ScanWidth width : {ScanWidth::sse2, ScanWidth::avx2}) {
    if (width > morwick::widest_scan_width()) break;
    const morwick::CharacterCheck check = morwick::check_xml_characters_at(width, begin, document.size());
    if (check.valid != bytes.valid || check.failed != bytes.failed) std::abort();
    for (const char* from = begin; from < end; from += 16) {
      const morwick::ScanStop narrow =
          morwick::find_first_of_noting_colon_at(ScanWidth::bytes, from, end, '<', '&', ']');
      const morwick::ScanStop wide = morwick::find_first_of_noting_colon_at(width, from, end, '<', '&', ']');
      if (wide.stop != narrow.stop || wide.colon_before != narrow.colon_before) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static morwick::CadastralNumberSearch search;
  if (size == 0) return 0;
  // The first byte chooses the small buffer's size; the rest is the document.
  const std::size_t buffer_bytes = 8 + data[0];
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);
  compare_scan_widths(document);

  const morwick::testing::ScanOutcome libxml2 = scan(document, search, morwick::XmlScanPath::libxml2_only);
  const morwick::testing::ScanOutcome plain_first = scan(document, search, morwick::XmlScanPath::plain_first);
  if (plain_first != libxml2) std::abort();

  morwick::MemoryByteSource source{std::string(document)};
  const std::optional<morwick::ScannedDocument> cut = morwick::scan_plain_document(source, search, buffer_bytes);
  if (cut && (cut->numbers != libxml2.numbers || cut->facts != libxml2.facts)) std::abort();

  // Read in two or three parts on one to three threads, split where the first byte says.
  if (document.size() > 2) {
    const std::uint64_t first = 1 + data[0] % (document.size() - 1);
    std::vector<std::uint64_t> share_starts{first};
    const std::uint64_t second = first + 1 + (data[0] * 31u) % document.size();
    if (second < document.size()) share_starts.push_back(second);
    const std::optional<morwick::ScannedDocument> parts =
        morwick::scan_plain_document_split_at(source, share_starts, search, buffer_bytes, 1 + data[0] % 3);
    if (parts && (parts->numbers != libxml2.numbers || parts->facts != libxml2.facts)) std::abort();
  }
  return 0;
}
