/*
 * Scans an XML document for cadastral numbers, trying the plain scanners before libxml2. A costly
 * source may first be wrapped so that it is read ahead. Both entry points end in scan_from, which
 * returns the first result a scanner yields.
 */
#include "xml/cadastral_xml_scanner.hpp"

#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>

#include "xml/libxml_document_scanner.hpp"
#include "xml/plain_document_in_parts.hpp"
#include "xml/plain_document_scanner.hpp"
#include "xml/read_ahead_source.hpp"

namespace morwick {

XmlScanPath xml_scan_path_from_environment() {
  // Read once per process, so later changes to the variable have no effect. The match is exact:
  // "LIBXML2" still gives plain_first.
  static const XmlScanPath path = [] {
    const char* value = std::getenv("MORWICK_XML_PARSER");
    return value != nullptr && std::string_view(value) == "libxml2" ? XmlScanPath::libxml2_only
                                                                    : XmlScanPath::plain_first;
  }();
  return path;
}

namespace {

ScannedDocument scan_from(ByteSource& source, CadastralNumberSearch& search, XmlScanPath path, unsigned threads) {
  if (path == XmlScanPath::plain_first && source.rewindable()) {
    if (std::optional<ScannedDocument> document = scan_plain_document_in_parts(source, threads, search)) {
      return std::move(*document);
    }
    if (std::optional<ScannedDocument> document = scan_plain_document(source, search)) return std::move(*document);
    try {
      // A plain scanner that gave up may have consumed bytes, and libxml2 must see the document
      // from its first byte.
      source.rewind();
    } catch (const std::exception& failure) {
      throw XmlScanError(failure.what());
    }
  }
  return scan_with_libxml(source, search);
}

}  // namespace

NumberSet scan_cadastral_numbers(ByteSource& source, CadastralNumberSearch& search, XmlScanPath path,
                                 unsigned threads) {
  return scan_cadastral_document(source, search, path, threads).numbers;
}

ScannedDocument scan_cadastral_document(ByteSource& source, CadastralNumberSearch& search, XmlScanPath path,
                                        unsigned threads) {
  if (threads < 2 || source.costly_read_bytes() < kReadAheadMinBytes) {
    return scan_from(source, search, path, threads);
  }
  // Declared outside the try so that the scan runs beyond the catch: a std::system_error from
  // reading must reach the caller, not start a second scan.
  std::optional<ReadAheadSource> ahead;
  try {
    ahead.emplace(source);
  } catch (const std::system_error&) {
    // No thread to be had: the document is read as it comes.
    return scan_from(source, search, path, threads);
  }
  return scan_from(*ahead, search, path, threads);
}

}  // namespace morwick
