// Feeds the same bytes to the plain-document reader and to libxml2 and fails on any
// difference: in the numbers, in success against failure, or in the failure's text.
// The plain reader is also run with a small buffer, so that documents are cut at every
// place, and in parts on several threads; whenever it takes a document, its numbers must be
// libxml2's.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static morwick::CadastralNumberSearch search;
  if (size == 0) return 0;
  // The first byte chooses the small buffer's size; the rest is the document.
  const std::size_t buffer_bytes = 8 + data[0];
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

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
