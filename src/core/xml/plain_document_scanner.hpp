// The fast path for plain documents: machine-written UTF-8 (or windows-1251) XML without a
// DTD, which is what the registry sends. It reads the bytes itself, checks that the document is
// well-formed, and feeds the same events as the libxml2 path to the same collector, so
// that it finds the same numbers.
//
// It takes only what it can prove plain, and gives up on everything else: a DOCTYPE, an
// encoding other than UTF-8 and windows-1251, an entity other than the five predefined ones and character
// references, a non-ASCII or unusual name, a namespace name it cannot vouch for, sizes
// near libxml2's limits, and any document that is not well-formed. The caller then reads
// the document again with libxml2, whose numbers or failure text are the answer.
#pragma once

#include <cstddef>
#include <optional>

#include "xml/byte_source.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

class CadastralNumberSearch;

// Every markup construct (a tag with its attributes, a comment, a CDATA section) must fit
// in the reader's buffer whole; longer ones go to libxml2, and stay far below its own
// limits (10 MB for one attribute value, comment or CDATA section).
constexpr std::size_t kPlainDocumentBufferBytes = 1024 * 1024;

// The document's numbers and facts, or nothing when the document must go to libxml2. Never throws
// for the document's sake: a read failure also gives nothing, for libxml2 to report.
// buffer_bytes other than the default serve the fuzz target, which cuts documents at
// every place.
std::optional<ScannedDocument> scan_plain_document(ByteSource& source, CadastralNumberSearch& search,
                                                   std::size_t buffer_bytes = kPlainDocumentBufferBytes);

}  // namespace morwick
