#include "xml/libxml_document_scanner.hpp"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "libxml_setup/external_resources.hpp"
#include "libxml_setup/libxml_setup.hpp"
#include "xml/number_collector.hpp"

namespace morwick {
namespace {

// libxml2 asks for 4000 bytes at a time; the source is read in far larger blocks.
constexpr std::size_t kBlockSize = 256 * 1024;

// Internal-subset entities substituted, no network, and none of: DTD loading, recovery,
// the huge-document option (its size, depth and amplification limits stay on).
constexpr int kParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ParserContextDeleter {
  void operator()(xmlParserCtxtPtr context) const {
    // The SAX2 defaults build a document node for the internal subset's declarations.
    if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
  }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;

// libxml2's messages end with a line break and some span lines; a diagnostic is one line.
std::string one_line(const char* message) {
  std::string text = message != nullptr ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Entities can make a small document deliver gigabytes of text ("quadratic blowup"), which
// libxml2 stops only when it builds a tree. The text and attribute values delivered may
// exceed the bytes read by this factor, plus a fixed allowance; plain documents stay far
// below it (a byte of windows-1251 becomes at most two bytes of UTF-8).
constexpr std::uint64_t kAmplificationFactor = 10;
constexpr std::uint64_t kAmplificationAllowance = 1024 * 1024;

struct ScanState {
  ScanState(ByteSource& source, CadastralNumberSearch& search) : source(source), collector(search) {}

  ByteSource& source;
  CadastralNumberCollector collector;
  std::unique_ptr<char[]> block{new char[kBlockSize]};
  std::size_t block_begin = 0;
  std::size_t block_end = 0;

  // The document's parser; entities are parsed by parsers of their own that share the
  // callbacks, so the one a callback gets is not always this one.
  xmlParserCtxtPtr parser = nullptr;
  std::uint64_t bytes_read = 0;
  std::uint64_t bytes_delivered = 0;

  // Counts text or attribute bytes handed to the collector; throws past the limit.
  void count_delivered(std::size_t length) {
    bytes_delivered += length;
    if (bytes_delivered > kAmplificationAllowance + kAmplificationFactor * bytes_read) {
      throw XmlScanError("entity expansion too large: the text exceeds " + std::to_string(kAmplificationFactor) +
                         " times the size of the document");
    }
  }

  std::optional<std::string> read_failure;     // the source's own description
  std::optional<std::string> handler_failure;  // an exception inside a callback
  std::optional<std::string> parser_error;     // the first error the parser reported
};

ScanState& state_of(void* context) {
  return *static_cast<ScanState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

std::string_view view(const xmlChar* text) {
  return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

std::string_view view(const xmlChar* text, int length) {
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// Callbacks run inside C code: nothing may be thrown through it.
template <typename Body>
void guarded(void* context, Body&& body) noexcept {
  try {
    body(state_of(context));
  } catch (const std::exception& failure) {
    ScanState& state = state_of(context);
    if (!state.handler_failure) state.handler_failure = failure.what();
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    if (state.parser != nullptr && state.parser != context) xmlStopParser(state.parser);
  }
}

void on_start_element(void* context, const xmlChar* local_name, const xmlChar*, const xmlChar* namespace_uri, int,
                      const xmlChar**, int attribute_count, int defaulted_count, const xmlChar** attributes) {
  guarded(context, [&](ScanState& state) {
    state.collector.start_element(view(local_name), namespace_uri != nullptr);
    // Attributes defaulted from the internal subset are not part of the element as written.
    const int written = attribute_count - defaulted_count;
    for (int i = 0; i < written; ++i) {
      const xmlChar* const* attribute = attributes + 5 * i;  // local, prefix, URI, value, value end
      const std::string_view value = view(attribute[3], static_cast<int>(attribute[4] - attribute[3]));
      state.count_delivered(value.size());
      state.collector.attribute(view(attribute[2]), view(attribute[0]), value);
    }
  });
}

void on_end_element(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  guarded(context, [](ScanState& state) { state.collector.end_element(); });
}

void on_character_data(void* context, const xmlChar* text, int length) {
  guarded(context, [&](ScanState& state) {
    state.count_delivered(static_cast<std::size_t>(length));
    state.collector.character_data(view(text, length));
  });
}

void on_comment(void* context, const xmlChar*) {
  guarded(context, [](ScanState& state) { state.collector.other_markup(); });
}

void on_processing_instruction(void* context, const xmlChar*, const xmlChar*) {
  guarded(context, [](ScanState& state) { state.collector.other_markup(); });
}

void record_error(ScanState& state, const xmlError* error) {
  if (error == nullptr || error->level < XML_ERR_ERROR || state.parser_error) return;
  std::string message = one_line(error->message);
  if (message.empty()) message = "XML parser error " + std::to_string(error->code);
  if (error->line > 0) {
    message += ", line " + std::to_string(error->line);
    if (error->int2 > 0) message += ", column " + std::to_string(error->int2);
  }
  state.parser_error = std::move(message);
}

// Errors of the parser: the context is the parser's user data, the parser itself.
void on_parser_error(void* context, xmlErrorPtr error) {
  if (context != nullptr) record_error(state_of(context), error);
}

// Errors that belong to no parser (encoding conversion, I/O).
void on_thread_error(void* state, xmlErrorPtr error) { record_error(*static_cast<ScanState*>(state), error); }

// Fills the block from the source; a source may return fewer bytes than asked for.
void refill_block(ScanState& state) {
  state.block_begin = 0;
  state.block_end = 0;
  while (state.block_end < kBlockSize) {
    const std::size_t count = state.source.read(state.block.get() + state.block_end, kBlockSize - state.block_end);
    if (count == 0) break;
    state.block_end += count;
  }
  state.bytes_read += state.block_end;
}

// libxml2 assumes that a read returns all it asked for unless the document ends (short
// reads break the parsing of the XML declaration), so each request is filled completely.
int read_block(void* context, char* buffer, int length) {
  auto& state = *static_cast<ScanState*>(context);
  try {
    std::size_t copied = 0;
    const auto wanted = static_cast<std::size_t>(length);
    while (copied < wanted) {
      if (state.block_begin == state.block_end) {
        refill_block(state);
        if (state.block_end == 0) break;
      }
      const std::size_t count = std::min(wanted - copied, state.block_end - state.block_begin);
      std::memcpy(buffer + copied, state.block.get() + state.block_begin, count);
      state.block_begin += count;
      copied += count;
    }
    return static_cast<int>(copied);
  } catch (const std::exception& failure) {
    if (!state.read_failure) state.read_failure = failure.what();
    return -1;
  }
}

xmlSAXHandler make_handler() {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  // The SAX2 defaults stay for the internal subset: entity declarations and getEntity.
  xmlSAXVersion(&handler, 2);
  handler.startElement = nullptr;
  handler.endElement = nullptr;
  handler.startElementNs = on_start_element;
  handler.endElementNs = on_end_element;
  handler.characters = on_character_data;
  handler.ignorableWhitespace = on_character_data;
  handler.cdataBlock = on_character_data;
  handler.comment = on_comment;
  handler.processingInstruction = on_processing_instruction;
  handler.reference = nullptr;
  handler.warning = nullptr;
  handler.error = nullptr;
  handler.fatalError = nullptr;
  handler.serror = on_parser_error;
  return handler;
}

void ignore_message(void*, const char*, ...) {}

// libxml2 reports errors that belong to no parser through per-thread handlers, which
// write to standard error by default; while this thread scans they go to the scan.
class ThreadErrorRedirect {
 public:
  explicit ThreadErrorRedirect(ScanState& state)
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignore_message);
    xmlSetStructuredErrorFunc(&state, on_thread_error);
  }
  ~ThreadErrorRedirect() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  ThreadErrorRedirect(const ThreadErrorRedirect&) = delete;
  ThreadErrorRedirect& operator=(const ThreadErrorRedirect&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

}  // namespace

ScannedDocument scan_with_libxml(ByteSource& source, CadastralNumberSearch& search) {
  prepare_libxml();
  ScanState state(source, search);
  ThreadErrorRedirect redirect(state);
  ExternalResourceWatch watch;
  xmlSAXHandler handler = make_handler();

  ParserContext context(xmlCreateIOParserCtxt(&handler, nullptr, read_block, nullptr, &state, XML_CHAR_ENCODING_NONE));
  if (!context) throw XmlScanError("cannot create the XML parser");
  context->_private = &state;
  state.parser = context.get();
  watch.stop_on_refusal(context.get());
  xmlCtxtUseOptions(context.get(), kParseOptions);
  // Thread-wide libxml2 defaults that some other code may have changed must not apply here.
  context->loadsubset = 0;
  context->validate = 0;
  context->replaceEntities = 1;

  const int result = xmlParseDocument(context.get());

  if (state.handler_failure) throw XmlScanError(*state.handler_failure);
  if (watch.first_refused()) {
    throw XmlScanError("external resource refused: \"" + *watch.first_refused() + "\"");
  }
  if (state.read_failure) throw XmlScanError(*state.read_failure);
  if (state.parser_error) throw XmlScanError(*state.parser_error);
  if (result != 0 || context->wellFormed == 0 || context->nsWellFormed == 0) {
    throw XmlScanError("the document is not well-formed XML");
  }
  NumberSet numbers = state.collector.take_numbers();
  return {std::move(numbers), document_facts_from(state.collector.take_fact_candidates())};
}

}  // namespace morwick
