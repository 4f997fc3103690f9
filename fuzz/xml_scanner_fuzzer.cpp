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

#include "byte_source.hpp"
#include "cadastral_number.hpp"
#include "cadastral_xml_scanner.hpp"
#include "number_set.hpp"
#include "support/trickling_source.hpp"

namespace {

struct Outcome {
  std::optional<morwick::NumberSet> numbers;  // nothing when the document failed
  std::string error;
};

Outcome scan(morwick::ByteSource& source, morwick::CadastralNumberSearch& search) {
  try {
    return {morwick::scan_cadastral_numbers(source, search), {}};
  } catch (const morwick::XmlScanError& failure) {
    return {std::nullopt, failure.what()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static morwick::CadastralNumberSearch search;
  if (size == 0) return 0;
  // The first byte chooses the piece size; the rest is the document.
  const std::size_t piece = 1 + data[0] % 97;
  const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

  morwick::MemoryByteSource whole_source{std::string(document)};
  const Outcome whole = scan(whole_source, search);
  if (whole.numbers) {
    for (const std::string& number : *whole.numbers) {
      if (!morwick::is_well_formed_cadastral_number(number) || number.back() == '\n') std::abort();
    }
  }
  morwick::testing::TricklingSource trickling_source(document, piece);
  const Outcome trickled = scan(trickling_source, search);
  if (trickled.numbers != whole.numbers) std::abort();
  return 0;
}
