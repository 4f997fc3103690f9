// The rules for cadastral numbers: four colon-separated groups of Unicode decimal digits
// (1-2 : 1-2 : 6-8 : 1-5), the well-formed test, the search in longer text, copy names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morwick {

// The whole text is one well-formed number. As with a "$" end anchor, a single line
// feed after the last group is accepted too. The text is not trimmed.
bool is_well_formed_cadastral_number(std::string_view utf8_text);

// The trimmed text is a well-formed number.
bool is_well_formed_after_trim(std::string_view utf8_text);

// Finds numbers in longer text: leftmost first, each group greedy, non-overlapping.
// A match may start or end inside a longer run of digits. Holds its own match
// buffers, so one searcher serves one thread; make one per thread.
class CadastralNumberSearch {
 public:
  CadastralNumberSearch();
  ~CadastralNumberSearch();
  CadastralNumberSearch(const CadastralNumberSearch&) = delete;
  CadastralNumberSearch& operator=(const CadastralNumberSearch&) = delete;

  // A reader's block buffer, kept with the search because both are one thread's, between
  // documents (a fresh megabyte for each small file would cost more than reading it). Not a
  // thread_local: those crash threads on mingw-w64 (GCC bug 80816).
  std::vector<char>& read_buffer() { return read_buffer_; }

  // is_well_formed_cadastral_number with this thread's match buffer: a reader tests every
  // number element's text and attribute, and a buffer for each test is a heap allocation.
  bool is_well_formed(std::string_view utf8_text);

  // Calls on_match(std::string_view) for each match, in text order.
  template <typename OnMatch>
  void for_each_match(std::string_view text, OnMatch&& on_match) {
    std::size_t offset = 0;
    std::string_view match;
    while (next_match(text, offset, match)) on_match(match);
  }

 private:
  // Finds the next match at or after offset; advances offset past it.
  bool next_match(std::string_view text, std::size_t& offset, std::string_view& match);

  struct MatchState;
  MatchState* state_;
  std::vector<char> read_buffer_;
};

// The file name of a copy made for a number: the number with ":" replaced by "_",
// then "_", then the source file's own name ("21:04:0501002:37" + "a.xml" ->
// "21_04_0501002_37_a.xml").
std::string make_copy_name(std::string_view number, std::string_view source_file_name);

}  // namespace morwick
