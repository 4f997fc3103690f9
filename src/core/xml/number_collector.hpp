// The three rules that find cadastral numbers in a document, applied to the events of one
// streaming pass (element starts and ends, attributes, character data, other markup).
// Knows nothing of the parser that produces the events.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/number_set.hpp"
#include "xml/document_facts_watcher.hpp"

namespace morwick {

class CadastralNumberSearch;

// The elements whose leading text may be a number by itself.
inline constexpr std::array<std::string_view, 4> kCadastralElementNames = {"cad_number", "land_cad_number",
                                                                           "cadastral_number", "parcel_cad_number"};

// Whether the element name is one of cad_number, land_cad_number, cadastral_number,
// parcel_cad_number. Inline, as it runs on every start tag.
inline bool is_cadastral_element_name(std::string_view local_name) {
  return std::find(kCadastralElementNames.begin(), kCadastralElementNames.end(), local_name) !=
         kCadastralElementNames.end();
}

class CadastralNumberCollector {
 public:
  explicit CadastralNumberCollector(CadastralNumberSearch& search) : search_(search) {}

  // An element starts. Its attributes follow through attribute(), before any other event.
  // in_namespace: the element's expanded name has a namespace URI.
  [[gnu::always_inline]] void start_element(std::string_view local_name, bool in_namespace) {
    _end_text_and_leading_text();
    facts_.start_element(local_name);
    ++depth_;
    // The root element is never taken for its leading text.
    if (depth_ > 1 && !in_namespace && is_cadastral_element_name(local_name)) _start_leading_text();
  }
  // An attribute of the element just started; namespace_uri is empty when it has none.
  void attribute(std::string_view namespace_uri, std::string_view local_name, std::string_view value);
  void end_element() {
    _end_text_and_leading_text();
    facts_.end_element();
    if (depth_ > 0) --depth_;
  }
  // Text, CDATA content or entity replacement text, in pieces of any size.
  void character_data(std::string_view text);
  // The same, for text that stays where it is until the next event or hold_text(): a run
  // held in one piece is searched where it lies, without a copy. has_colon: whether the
  // text holds a ':' (the caller's scan has seen it already).
  void character_data_in_place(std::string_view text, bool has_colon) {
    facts_.character_data(text);
    if (!text_run_.empty() || !text_in_place_.empty() || capturing_leading_text_) {
      _append_text(text, has_colon);
      return;
    }
    text_in_place_ = text;
    run_has_colon_ = has_colon;
  }
  // The text handed in place is about to move: keep a copy.
  void hold_text();
  // A comment or a processing instruction.
  void other_markup();
  // The events start inside an element that is not the root (a part of a document read on
  // its own): no element met from here on is the root.
  void start_inside_element();

  // Ends the document and hands over the numbers found.
  NumberSet take_numbers();
  // Hands over the elements that may hold the document's facts.
  std::vector<FactCandidate> take_fact_candidates() { return facts_.take_candidates(); }

 private:
  // The events inline above run on every tag and text of a document: their common case
  // (a text run without a colon, no number element open) stays out of calls.
  void _end_text_and_leading_text() {
    if (run_has_colon_ || !text_run_.empty() || capturing_leading_text_) {
      _end_text_run();
      _finish_leading_text();
    }
    text_in_place_ = {};
  }
  void _start_leading_text();
  void _append_text(std::string_view text, bool has_colon);
  void _end_text_run();
  void _search_text_run();
  void _search_text(std::string_view run);
  // Searches and drops the held text up to the last byte of the `added` just appended that no
  // number holds, once the run is long: memory stays bounded by the longest stretch.
  void _let_go_of_whole_stretches(std::size_t added);
  // Keeps a long leading text to what decides it: its content without the white space around.
  void _shorten_leading_text();
  void _finish_leading_text();

  void _add_number(std::string_view number);

  CadastralNumberSearch& search_;
  NumberSet numbers_;
  // A number usually recurs close by (an attribute, then an element, then its text); the
  // last few added are checked before the set, which keeps most lookups out of it.
  std::array<std::string, 4> recent_numbers_;
  std::size_t next_recent_ = 0;
  std::size_t depth_ = 0;
  // Character data since the last start or end tag: in text_run_, or (a single piece
  // handed in place) in text_in_place_.
  std::string text_run_;
  std::string_view text_in_place_;
  // Every number holds a colon: a run without one is not searched.
  bool run_has_colon_ = false;
  // The leading text of the innermost open element, while it is one of the number
  // elements and nothing but character data has followed its start tag.
  bool capturing_leading_text_ = false;
  std::string leading_text_;
  DocumentFactsWatcher facts_;
};

// Whether an attribute's expanded name marks it as holding a cadastral number: its
// lower-cased form contains "cad", "cadastral" or "кадастр".
bool is_cadastral_attribute_name(std::string_view namespace_uri, std::string_view local_name);

}  // namespace morwick
