// Scans a document held in memory, for tests: on both reading paths, which must agree.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "byte_source.hpp"
#include "cadastral_number.hpp"
#include "cadastral_xml_scanner.hpp"
#include "number_set.hpp"

namespace morwick::testing {

struct ScanOutcome {
  std::optional<NumberSet> numbers;  // nothing when the document failed
  std::string error;
};

inline ScanOutcome scan_outcome(const std::string& bytes, XmlScanPath path) {
  MemoryByteSource source(bytes);
  CadastralNumberSearch search;
  try {
    return {scan_cadastral_numbers(source, search, path), {}};
  } catch (const XmlScanError& failure) {
    return {std::nullopt, failure.what()};
  }
}

// The document's numbers, read with the plain-document reader first and with libxml2
// alone; a difference in numbers or failure text fails the test. Throws XmlScanError
// like the scanner.
inline NumberSet scan_document(const std::string& bytes) {
  const ScanOutcome plain_first = scan_outcome(bytes, XmlScanPath::plain_first);
  const ScanOutcome libxml2 = scan_outcome(bytes, XmlScanPath::libxml2_only);
  EXPECT_EQ(plain_first.numbers, libxml2.numbers) << "the two paths differ on: " << bytes.substr(0, 200);
  EXPECT_EQ(plain_first.error, libxml2.error) << "the two paths differ on: " << bytes.substr(0, 200);
  if (!libxml2.numbers) throw XmlScanError(libxml2.error);
  return *libxml2.numbers;
}

}  // namespace morwick::testing
