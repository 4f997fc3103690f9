/*
 * Feeds a package part to libxml2's pull parser and hands its nodes to the caller one at a time. A
 * call to read() may make libxml2 ask read_callback for bytes; until the root element starts,
 * these are scanned for a document type declaration before the parser gets them. The callbacks
 * store failures instead of throwing, and read() raises them once control is back in C++. The
 * helpers that collect or skip an element's content loop over read() and must be called while the
 * reader stands on that element's start.
 */
#include "spreadsheet/xml_part_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "libxml_setup/libxml_setup.hpp"
#include "spreadsheet/spreadsheet_error.hpp"

namespace morwick::spreadsheet {
namespace {

// A null from libxml2 becomes an empty view. The bytes belong to the reader: a view from value()
// must be used or copied before the next read().
std::string_view view_of(const xmlChar* text) {
  if (text == nullptr) return {};
  return std::string_view(reinterpret_cast<const char*>(text));
}

// No XML_PARSE_NOENT (entities stay unexpanded), no DTD loading or validation, no
// network. Errors go to our handler instead of standard error.
constexpr int kParseOptions = XML_PARSE_NONET;

}  // namespace

XmlPartReader::XmlPartReader(PartStream& stream) : stream_(stream) {
  prepare_libxml();
  // The callbacks receive this object's address, so it has to stay in place while the reader
  // lives; the stream, held by reference, must outlive it too.
  reader_.reset(
      xmlReaderForIO(&XmlPartReader::read_callback, nullptr, this, stream.name().c_str(), nullptr, kParseOptions));
  if (!reader_) throw SpreadsheetError("часть " + stream.name() + " не удаётся разобрать");
  xmlTextReaderSetErrorHandler(reader_.get(), &XmlPartReader::error_callback, this);
}

int XmlPartReader::read_callback(void* context, char* buffer, int size) {
  auto* self = static_cast<XmlPartReader*>(context);
  // After a failure the stream is not touched again, which keeps the first exception.
  if (self->stream_failure_) return -1;
  try {
    const std::size_t got = self->stream_.read(buffer, static_cast<std::size_t>(size));
    if (self->in_prolog_) self->_scan_prolog(buffer, got);
    return static_cast<int>(got);
  } catch (...) {
    // Exceptions must not cross libxml2's C frames; read() rethrows it.
    self->stream_failure_ = std::current_exception();
    return -1;
  }
}

void XmlPartReader::_scan_prolog(const char* bytes, std::size_t size) {
  static constexpr std::string_view kDoctype = "<!DOCTYPE";
  // The tail rejoins a keyword split between chunks: "<!DOC" followed by "TYPE x" is searched as
  // "<!DOCTYPE x".
  const std::string window = prolog_tail_ + std::string(bytes, size);
  for (std::size_t pos = window.find('<'); pos != std::string::npos; pos = window.find('<', pos + 1)) {
    if (window.compare(pos, kDoctype.size(), kDoctype) == 0) _refuse_document_type();
    // A '<' at the very end of the window gives 0 here; it stays in the tail and is judged with
    // the next chunk.
    const auto next = pos + 1 < window.size() ? static_cast<unsigned char>(window[pos + 1]) : 0;
    // The root element's start ends the prolog: no declaration can follow.
    if (std::isalpha(next) || next == '_' || next >= 0x80) {
      in_prolog_ = false;
      return;
    }
  }
  // Eight bytes are enough, one fewer than the keyword: a complete keyword would have been found
  // already.
  prolog_tail_ = window.substr(window.size() - std::min(window.size(), kDoctype.size() - 1));
}

void XmlPartReader::_refuse_document_type() {
  throw SpreadsheetError("часть " + stream_.name() +
                         " объявляет тип документа или сущности, чего в книге не бывает (отклонена)");
}

// libxml2's own text is English; where the first error lies says enough.
void XmlPartReader::error_callback(void* context, const char*, xmlParserSeverities severity,
                                   xmlTextReaderLocatorPtr locator) {
  auto* self = static_cast<XmlPartReader*>(context);
  if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
  // The first error is kept, as later ones are often just its consequences.
  if (!self->parser_error_.empty()) return;
  const int line = locator == nullptr ? -1 : xmlTextReaderLocatorLineNumber(locator);
  self->parser_error_ = line > 0 ? " (ошибка в строке " + std::to_string(line) + ")" : " (ошибка разметки)";
}

void XmlPartReader::_fail() {
  // A damaged part or an exceeded cap goes first: the XML error that follows from it would hide
  // the cause.
  if (stream_failure_) std::rethrow_exception(stream_failure_);
  throw SpreadsheetError("часть " + stream_.name() + " не является корректным XML" + parser_error_);
}

bool XmlPartReader::read() {
  const int result = xmlTextReaderRead(reader_.get());
  // A stored stream failure counts even if libxml2 still reports a node or a normal end.
  if (result < 0 || stream_failure_) _fail();
  if (result == 0) {
    node_type_ = XML_READER_TYPE_NONE;
    return false;
  }
  node_type_ = xmlTextReaderNodeType(reader_.get());
  // Entities stay unexpanded, so a reference arrives as a node that is_text() does not accept;
  // without this refusal its text would be dropped silently.
  if (node_type_ == XML_READER_TYPE_DOCUMENT_TYPE || node_type_ == XML_READER_TYPE_ENTITY_REFERENCE ||
      node_type_ == XML_READER_TYPE_ENTITY) {
    _refuse_document_type();
  }
  return true;
}

bool XmlPartReader::is_text() const {
  return node_type_ == XML_READER_TYPE_TEXT || node_type_ == XML_READER_TYPE_CDATA ||
         node_type_ == XML_READER_TYPE_WHITESPACE || node_type_ == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

bool XmlPartReader::is_empty_element() const { return xmlTextReaderIsEmptyElement(reader_.get()) == 1; }

int XmlPartReader::depth() const { return xmlTextReaderDepth(reader_.get()); }

std::string_view XmlPartReader::local_name() const { return view_of(xmlTextReaderConstLocalName(reader_.get())); }

std::string_view XmlPartReader::value() const { return view_of(xmlTextReaderConstValue(reader_.get())); }

void XmlPartReader::append_inner_text(std::string& out) {
  // <a/> has no end element; without this return the loop would run on into the following
  // siblings.
  if (is_empty_element()) return;
  const int start_depth = depth();
  while (read()) {
    // An end element has the depth of its start, so a nested element of the same name does not
    // stop the loop.
    if (is_end_element() && depth() == start_depth) return;
    if (is_text()) out.append(value());
  }
  _fail();  // the document ended inside the element
}

// Text counts while a <t> is open and no <rPh> is. In <si><r><t>A</t></r><rPh><t>b</t></rPh></si>
// with <si> at depth 1, "A" is appended under text_depth 3, while "b" is left out because
// phonetic_depth is 2.
void XmlPartReader::append_string_item_text(std::string& out) {
  if (is_empty_element()) return;
  const int start_depth = depth();
  int phonetic_depth = -1;  // depth of an open <rPh>
  int text_depth = -1;      // depth of an open <t>
  while (read()) {
    if (is_end_element()) {
      const int level = depth();
      if (level == start_depth) return;
      if (level == phonetic_depth) phonetic_depth = -1;
      if (level == text_depth) text_depth = -1;
      continue;
    }
    if (is_element()) {
      // An empty <t/> or <rPh/> must not be recorded as open, since no end element of its own
      // would clear the depth.
      if (is_empty_element()) continue;
      const std::string_view name = local_name();
      if (name == "rPh" && phonetic_depth < 0) phonetic_depth = depth();
      if (name == "t" && text_depth < 0) text_depth = depth();
      continue;
    }
    if (is_text() && text_depth >= 0 && phonetic_depth < 0) out.append(value());
  }
  _fail();
}

// Leaves the reader on the end element, or on the empty element itself, so the caller's next
// read() gives the node that follows.
void XmlPartReader::skip_element() {
  if (is_empty_element()) return;
  const int start_depth = depth();
  while (read()) {
    if (is_end_element() && depth() == start_depth) return;
  }
  _fail();
}

}  // namespace morwick::spreadsheet
