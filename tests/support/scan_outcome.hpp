// What one scan of a document gave: its numbers and facts, or the failure's text. Shared by the
// scanner's tests and fuzz targets, which compare outcomes of different reads.
#pragma once

#include <optional>
#include <string>

#include "text/cadastral_number.hpp"
#include "text/number_set.hpp"
#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick::testing {

struct ScanOutcome {
  std::optional<NumberSet> numbers;  // nothing when the document failed
  DocumentFacts facts;
  std::string error;

  friend bool operator==(const ScanOutcome&, const ScanOutcome&) = default;
};

inline ScanOutcome scan_outcome(ByteSource& source, CadastralNumberSearch& search,
                                XmlScanPath path = xml_scan_path_from_environment()) {
  try {
    ScannedDocument document = scan_cadastral_document(source, search, path);
    return {std::move(document.numbers), std::move(document.facts), {}};
  } catch (const XmlScanError& failure) {
    return {std::nullopt, {}, failure.what()};
  }
}

}  // namespace morwick::testing
