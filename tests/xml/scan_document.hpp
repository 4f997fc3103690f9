// Scans a document held in memory, for tests: on both reading paths, which must agree.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scan_outcome.hpp"
#include "text/cadastral_number.hpp"
#include "text/number_set.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick::testing {

inline ScanOutcome scan_outcome(const std::string& bytes, XmlScanPath path) {
  MemoryByteSource source(bytes);
  CadastralNumberSearch search;
  return scan_outcome(source, search, path);
}

// The document's numbers, read with the plain-document reader first and with libxml2
// alone; a difference in numbers or failure text fails the test. Throws XmlScanError
// like the scanner.
inline NumberSet scan_document(const std::string& bytes) {
  const ScanOutcome plain_first = scan_outcome(bytes, XmlScanPath::plain_first);
  const ScanOutcome libxml2 = scan_outcome(bytes, XmlScanPath::libxml2_only);
  EXPECT_EQ(plain_first.numbers, libxml2.numbers) << "the two paths differ on: " << bytes.substr(0, 200);
  EXPECT_EQ(plain_first.error, libxml2.error) << "the two paths differ on: " << bytes.substr(0, 200);
  EXPECT_TRUE(plain_first.facts == libxml2.facts) << "the two paths differ on: " << bytes.substr(0, 200);
  if (!libxml2.numbers) throw XmlScanError(libxml2.error);
  return *libxml2.numbers;
}

// levels nested elements around one number.
inline std::string deep_nesting(int levels) {
  std::string document;
  for (int i = 0; i < levels; ++i) document += "<a>";
  document += "21:04:0501002:37";
  for (int i = 0; i < levels; ++i) document += "</a>";
  return document;
}

}  // namespace morwick::testing
