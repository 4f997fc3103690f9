// A large plain document read in parts on several threads, with the numbers it would give
// read whole. Each part starts at a tag near an even share of the document; the parts'
// findings are joined only where they provably fit together (each part stopped where the
// next began, the outer elements a part closed were the ones open there, the namespaces
// in effect were the root's, the depth and name limits held, the document ended where it
// may). Anything else leaves the document to the reader of whole documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "xml/byte_source.hpp"
#include "xml/plain_document_scanner.hpp"
#include "xml/scanned_document.hpp"

namespace morwick {

class CadastralNumberSearch;

// Documents are split into parts of at least this many bytes.
constexpr std::uint64_t kPlainDocumentPartBytes = 16 * 1024 * 1024;

// The document's numbers and facts read in parts on up to `threads` threads (this one included), or
// nothing when the document is too small to split, its source cannot be opened at an
// offset, or the parts do not prove it plain: then it must be read whole. Leaves source
// where it is; never throws for the document's sake.
std::optional<ScannedDocument> scan_plain_document_in_parts(const ByteSource& source, unsigned threads,
                                                            CadastralNumberSearch& search,
                                                            std::uint64_t part_bytes = kPlainDocumentPartBytes);

// The same with the shares chosen by the caller: a part starts at the first tag from each
// offset in share_starts (ascending, each inside the document). At most `threads` threads
// read the parts, this one included, each taking the next part left when it is done with
// one. Tests and the fuzz target cut documents at every place with it, and with small buffers.
std::optional<ScannedDocument> scan_plain_document_split_at(const ByteSource& source,
                                                            const std::vector<std::uint64_t>& share_starts,
                                                            CadastralNumberSearch& search,
                                                            std::size_t buffer_bytes = kPlainDocumentBufferBytes,
                                                            unsigned threads = std::numeric_limits<unsigned>::max());

}  // namespace morwick
