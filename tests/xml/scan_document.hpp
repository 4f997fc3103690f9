// Scans a document held in memory, for tests.
#pragma once

#include <string>

#include "models/number_set.hpp"
#include "text/cadastral_number.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick::testing {

inline NumberSet scan_document(std::string bytes) {
  MemoryByteSource source(std::move(bytes));
  CadastralNumberSearch search;
  return scan_cadastral_numbers(source, search);
}

}  // namespace morwick::testing
