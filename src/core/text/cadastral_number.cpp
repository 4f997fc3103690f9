#include "text/cadastral_number.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

// \d under PCRE2_UCP is any character of general category Nd.
constexpr std::string_view kWellFormedPattern = R"(^\d{1,2}:\d{1,2}:\d{6,8}:\d{1,5}$)";
constexpr std::string_view kSearchPattern = R"(\d{1,2}:\d{1,2}:\d{6,8}:\d{1,5})";

// A compiled pattern, shared read-only by all threads (PCRE2 code is immutable).
class CompiledPattern {
 public:
  explicit CompiledPattern(std::string_view pattern) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // "$" accepts one line feed before the end; PCRE2's built-in newline convention varies
    // between builds (CRLF or ANYCRLF on some Windows ones), so it is fixed here.
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (context == nullptr) throw std::bad_alloc();
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error_code, &error_offset, context);
    pcre2_compile_context_free(context);
    if (code_ == nullptr) throw std::logic_error("cadastral number pattern does not compile");
    // Without JIT (some platforms) the interpreter gives the same matches, only slower.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
  }
  ~CompiledPattern() { pcre2_code_free(code_); }
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;

  // Returns true on a match; ovector of match_data then holds its bounds.
  bool match(std::string_view text, std::size_t offset, pcre2_match_data* match_data) const {
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const int rc = jit_ ? pcre2_jit_match(code_, subject, text.size(), offset, 0, match_data, nullptr)
                        : pcre2_match(code_, subject, text.size(), offset, 0, match_data, nullptr);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    throw std::runtime_error("cadastral number search failed (PCRE2 error " + std::to_string(rc) + ")");
  }

  pcre2_match_data* new_match_data() const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (data == nullptr) throw std::bad_alloc();
    return data;
  }

 private:
  pcre2_code* code_ = nullptr;
  bool jit_ = false;
};

const CompiledPattern& well_formed_pattern() {
  static const CompiledPattern pattern(kWellFormedPattern);
  return pattern;
}

const CompiledPattern& search_pattern() {
  static const CompiledPattern pattern(kSearchPattern);
  return pattern;
}

// A match buffer per free-standing test, not per thread: a thread_local object with a
// destructor crashes threads on mingw-w64, whose emulated TLS frees the storage before the
// destructor runs (GCC bug 80816). The buffer is one small allocation; the readers use the
// one their CadastralNumberSearch keeps.
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// The shortest number, 1:1:123456:1, has 12 characters; any text without a colon cannot match.
bool may_be_well_formed(std::string_view text) { return text.size() >= 12 && text.find(':') != std::string_view::npos; }

}  // namespace

bool is_well_formed_cadastral_number(std::string_view text) {
  if (!may_be_well_formed(text)) return false;
  const MatchData match_data(well_formed_pattern().new_match_data());
  return well_formed_pattern().match(text, 0, match_data.get());
}

bool is_well_formed_after_trim(std::string_view text) {
  return is_well_formed_cadastral_number(trim_white_space(text));
}

struct CadastralNumberSearch::MatchState {
  MatchData data{search_pattern().new_match_data()};
  MatchData well_formed_data{well_formed_pattern().new_match_data()};
};

CadastralNumberSearch::CadastralNumberSearch() : state_(new MatchState) {}

CadastralNumberSearch::~CadastralNumberSearch() { delete state_; }

bool CadastralNumberSearch::is_well_formed(std::string_view text) {
  return may_be_well_formed(text) && well_formed_pattern().match(text, 0, state_->well_formed_data.get());
}

bool CadastralNumberSearch::next_match(std::string_view text, std::size_t& offset, std::string_view& match) {
  // Most character data holds no colon at all; skip the matcher for it.
  if (offset >= text.size() || std::memchr(text.data() + offset, ':', text.size() - offset) == nullptr) {
    return false;
  }
  if (!search_pattern().match(text, offset, state_->data.get())) return false;
  const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(state_->data.get());
  match = text.substr(bounds[0], bounds[1] - bounds[0]);
  offset = bounds[1];
  return true;
}

std::string make_copy_name(std::string_view number, std::string_view source_file_name) {
  std::string name(number);
  for (char& c : name) {
    if (c == ':') c = '_';
  }
  name.push_back('_');
  name.append(source_file_name);
  return name;
}

}  // namespace morwick
