// One part of a large plain document, read on its own so that several threads can share
// one document. A part after the first starts at a tag and reads on as if inside elements
// it never saw open: it notes what it cannot know there (the outer elements it closes,
// how deep it went, whether the document may end in it) for the joining of the parts to
// check against what the parts before it found. Whatever a part doubts, or the joining
// cannot prove, sends the document to the reader of whole documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "text/number_set.hpp"
#include "xml/byte_source.hpp"
#include "xml/document_facts.hpp"
#include "xml/plain_document_scanner.hpp"

namespace morwick {

class CadastralNumberSearch;

// libxml2 refuses documents nested deeper than 256 levels; the reader takes up to this.
constexpr std::size_t kPlainDocumentMaxDepth = 200;
// libxml2 interns names and namespace names in a dictionary that refuses to grow past
// 10 MB (in pools that grow fourfold); a document with fewer distinct bytes stays clear.
constexpr std::size_t kPlainDocumentMaxDistinctNameBytes = 256 * 1024;
// What one distinct name counts against that budget: its bytes and this.
constexpr std::size_t kDistinctNameOverhead = 16;

struct NamespaceBinding {
  std::string prefix;  // empty for the default namespace
  std::string uri;     // empty when the default namespace is undeclared
};

// The first byte after '<' of a start or an end tag, as a part looks for one.
bool starts_plain_tag(char byte_after_angle);

struct PlainPartRequest {
  // Where the source starts in the document: 0 for the first part, a tag start for the others.
  std::uint64_t begin = 0;
  // The part ends at the first start or end tag that starts at or after this offset.
  std::uint64_t stop_at = std::numeric_limits<std::uint64_t>::max();
  // For the parts after the first: the namespaces declared on the root element.
  std::vector<NamespaceBinding> root_bindings;
  // For the first part: called once the root element is open (not for an empty one), with
  // its namespace declarations.
  std::function<void(const std::vector<NamespaceBinding>&)> on_root_open;
  // The reader's buffer; smaller ones serve the tests and the fuzz target.
  std::size_t buffer_bytes = kPlainDocumentBufferBytes;
};

struct OpenedElement {
  std::string name;
  bool declares_namespaces = false;
};

struct PlainPartResult {
  bool taken = false;  // false: the part doubts what it read
  NumberSet numbers;
  // Where the part may have met the document's facts (see document_facts.hpp).
  std::vector<FactCandidate> fact_candidates;
  bool at_document_end = false;  // the part read to the document's end
  std::uint64_t end = 0;         // otherwise: the offset of the tag it stopped at
  // Elements the part closed that it had not seen open, innermost first.
  std::vector<std::string> closed_outer;
  // Elements the part opened and left open, outermost first.
  std::vector<OpenedElement> left_open;
  // The most elements that were open at a start tag, counted from where the part began
  // (closing outer elements counts down).
  std::ptrdiff_t deepest_start = std::numeric_limits<std::ptrdiff_t>::min();
  // Nothing but white space, comments and processing instructions followed the last outer
  // element the part closed: where that element was the root, the document may end so.
  bool only_epilog_after_last_outer_close = false;
  // Every distinct name and namespace name the part met.
  std::unordered_set<std::string> distinct_names;
};

// Reads one part from source, which starts at request.begin. Never throws.
PlainPartResult scan_plain_document_part(ByteSource& source, const PlainPartRequest& request,
                                         CadastralNumberSearch& search);

}  // namespace morwick
