// The general path: any document libxml2 takes (every encoding it knows, a DOCTYPE and
// its internal entities, namespaces), streamed through its SAX2 interface. Its outcome,
// numbers or failure text, is the one every other path must give.
#pragma once

#include "xml/byte_source.hpp"
#include "xml/cadastral_xml_scanner.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

class CadastralNumberSearch;

// Throws XmlScanError with the parser's or the system's description on any failure.
ScannedDocument scan_with_libxml(ByteSource& source, CadastralNumberSearch& search);

}  // namespace morwick
