// A streaming pull reader over one XML part of a package (libxml2's xmlTextReader): no
// tree is built, no entity is ever expanded, and a document type declaration is refused.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "spreadsheet/c_handles.hpp"
#include "spreadsheet/zip_package.hpp"

namespace morwick::spreadsheet {

class XmlPartReader {
 public:
  explicit XmlPartReader(PartStream& stream);
  XmlPartReader(const XmlPartReader&) = delete;
  XmlPartReader& operator=(const XmlPartReader&) = delete;

  // Moves to the next node; false at the end of the document. Throws SpreadsheetError
  // when the part is not well-formed XML, declares a document type, or breaks a cap.
  bool read();

  bool is_element() const { return node_type_ == XML_READER_TYPE_ELEMENT; }
  bool is_end_element() const { return node_type_ == XML_READER_TYPE_END_ELEMENT; }
  bool is_text() const;
  // For an element: whether it is written <a/> (no end element follows).
  bool is_empty_element() const;
  int depth() const;
  // The element's name without its namespace prefix (namespaces differ between the
  // transitional and the strict form of the format; local names do not).
  std::string_view local_name() const;
  // The text of a text node.
  std::string_view value() const;

  // Calls visit(local_name, value) for every attribute of the current element.
  template <typename Visit>
  void for_each_attribute(Visit&& visit) {
    if (xmlTextReaderMoveToFirstAttribute(reader_.get()) != 1) return;
    do {
      visit(local_name(), value());
    } while (xmlTextReaderMoveToNextAttribute(reader_.get()) == 1);
    xmlTextReaderMoveToElement(reader_.get());
  }

  // Appends all text inside the current element and moves to its end.
  void append_inner_text(std::string& out);
  // For a string item (<si>, <is>): appends the text of its <t> elements, plain or in
  // rich-text runs, leaving out phonetic guides (<rPh>), and moves to its end.
  void append_string_item_text(std::string& out);
  // Moves past the end of the current element.
  void skip_element();

 private:
  static int read_callback(void* context, char* buffer, int size);
  static void error_callback(void* context, const char* message, xmlParserSeverities severity,
                             xmlTextReaderLocatorPtr locator);
  [[noreturn]] void _fail();
  // Looks for a document type declaration in the prolog as the bytes stream in, so that
  // it is refused before the parser reads a single declaration of it.
  void _scan_prolog(const char* bytes, std::size_t size);
  [[noreturn]] void _refuse_document_type();

  PartStream& stream_;
  XmlReaderPtr reader_;
  int node_type_ = XML_READER_TYPE_NONE;
  std::exception_ptr stream_failure_;
  std::string parser_error_;  // where the first error lies, for the failure text
  bool in_prolog_ = true;
  std::string prolog_tail_;  // the last bytes of the previous chunk, for a split keyword
};

}  // namespace morwick::spreadsheet
