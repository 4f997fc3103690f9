// Feeds arbitrary bytes to the number scanner, whole and in small pieces. Any crash,
// leak or sanitizer report is a fault; so is a result that is not a set of well-formed
// numbers, or one that depends on how the bytes were cut into reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "support/scan_outcome.hpp"
#include "support/trickling_source.hpp"
#include "text/cadastral_number.hpp"
#include "text/number_set.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static morwick::CadastralNumberSearch search;
  if (size == 0) return 0;
  // The first byte chooses the piece size; the rest is the document.
  const std::size_t piece = 1 + data[0] % 97;
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

  morwick::MemoryByteSource whole_source{std::string(document)};
  const morwick::testing::ScanOutcome whole = morwick::testing::scan_outcome(whole_source, search);
  if (whole.numbers) {
    for (const std::string& number : *whole.numbers) {
      if (!morwick::is_well_formed_cadastral_number(number) || number.back() == '\n') std::abort();
    }
  }
  morwick::testing::TricklingSource trickling_source(document, piece);
  const morwick::testing::ScanOutcome trickled = morwick::testing::scan_outcome(trickling_source, search);
  if (trickled.numbers != whole.numbers) std::abort();
  return 0;
}
