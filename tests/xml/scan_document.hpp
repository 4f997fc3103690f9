// Scans a document held in memory, for tests.
#pragma once

#include <string>

#include "byte_source.hpp"
#include "cadastral_number.hpp"
#include "cadastral_xml_scanner.hpp"
#include "number_set.hpp"

namespace morwick::testing {

inline NumberSet scan_document(std::string bytes) {
  MemoryByteSource source(std::move(bytes));
  CadastralNumberSearch search;
  return scan_cadastral_numbers(source, search);
}

}  // namespace morwick::testing
