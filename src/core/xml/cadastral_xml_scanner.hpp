// Reads one XML document in a single streaming pass and collects every cadastral number
// it carries, by three rules:
//  - element text: the leading character data of a non-root element in no namespace named
//    cad_number, land_cad_number, cadastral_number or parcel_cad_number, when it is, trimmed,
//    one well-formed number;
//  - attributes: an attribute whose lower-cased expanded name ({uri}local or plain name)
//    contains "cad", "cadastral" or "кадастр", when its trimmed value is one well-formed number;
//  - character data: every match of the search pattern inside each run of character data
//    that no start or end tag interrupts (comments, processing instructions, CDATA
//    boundaries and entity references do not end a run), so numbers split by an element
//    boundary stay separate.
// No tree is built: memory is bounded by the longest stretch of digits, colons and non-ASCII
// characters in a run of character data. Plain UTF-8
// documents are read by Morwick's own reader; the others, and any document it doubts,
// by libxml2's SAX2 interface. External entities, external DTDs and network access are
// refused.
#pragma once

#include <stdexcept>
#include <string>

#include "text/number_set.hpp"
#include "xml/byte_source.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

class CadastralNumberSearch;

// The document could not be read or is not a well-formed namespaced XML document.
class XmlScanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which reader takes a document. Both give the same numbers and the same failures; the
// plain-document reader is only faster on the documents it takes.
enum class XmlScanPath {
  plain_first,   // the plain-document reader, and libxml2 for what it does not take
  libxml2_only,  // every document through libxml2
};

// libxml2_only when the environment variable MORWICK_XML_PARSER is "libxml2" (read once),
// otherwise plain_first.
XmlScanPath xml_scan_path_from_environment();

// Reads the whole document from source: its numbers and, in the same pass, its kind, date and
// registry number. Throws XmlScanError with the parser's or the system's description on any
// failure; then no partial result is returned. A large plain document in a file is read in
// parts on up to `threads` threads.
ScannedDocument scan_cadastral_document(ByteSource& source, CadastralNumberSearch& search,
                                        XmlScanPath path = xml_scan_path_from_environment(), unsigned threads = 1);

// The same, for its numbers alone.
NumberSet scan_cadastral_numbers(ByteSource& source, CadastralNumberSearch& search,
                                 XmlScanPath path = xml_scan_path_from_environment(), unsigned threads = 1);

}  // namespace morwick
