#include "xml/plain_document_scanner.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/cadastral_number.hpp"
#include "text/unicode_text.hpp"
#include "xml/byte_scan.hpp"
#include "xml/number_collector.hpp"
#include "xml/plain_document_part.hpp"
#include "xml/windows_1251_source.hpp"

namespace morwick {
namespace {

constexpr std::size_t kMaxDepth = kPlainDocumentMaxDepth;
// libxml2 refuses names longer than 50,000 bytes.
constexpr std::size_t kMaxNameBytes = 1000;
constexpr std::size_t kMaxDistinctNameBytes = kPlainDocumentMaxDistinctNameBytes;

// Namespace names that only their reserved prefixes may be bound to.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// stop: a part has reached the tag it ends at.
enum class Step { next, more, doubt, stop };

// The ASCII characters of qualified names: those that may start a part, those that may
// only follow, and the colon between prefix and local part.
constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameFollow = 2;
constexpr unsigned char kNameColon = 3;
constexpr std::array<unsigned char, 256> make_name_table() {
  std::array<unsigned char, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = kNameStart;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = kNameStart;
  table['_'] = kNameStart;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = kNameFollow;
  table['.'] = kNameFollow;
  table['-'] = kNameFollow;
  table[':'] = kNameColon;
  return table;
}
constexpr std::array<unsigned char, 256> kNameTable = make_name_table();

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

const char* skip_space(const char* p, const char* end) {
  while (p < end && is_space(*p)) ++p;
  return p;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(text[i]) != lower[i]) return false;
  }
  return true;
}

bool is_allowed_character(std::uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::size_t encode_utf8(std::uint32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// A reference at p ('&'): one of the five predefined entities or a character reference.
struct Reference {
  Step step = Step::doubt;
  const char* end = nullptr;  // past the ';'
  std::array<char, 4> text{};
  std::size_t length = 0;
};

// Longer references (many leading zeros) are legal but go to libxml2.
constexpr std::ptrdiff_t kMaxReferenceBytes = 12;

Reference read_reference(const char* p, const char* end) {
  Reference reference;
  const char* limit = end - p > kMaxReferenceBytes ? p + kMaxReferenceBytes : end;
  const auto* semicolon = static_cast<const char*>(std::memchr(p + 1, ';', static_cast<std::size_t>(limit - p - 1)));
  if (semicolon == nullptr) {
    reference.step = limit == end && end - p < kMaxReferenceBytes ? Step::more : Step::doubt;
    return reference;
  }
  const std::string_view name(p + 1, static_cast<std::size_t>(semicolon - p - 1));
  reference.end = semicolon + 1;
  char single = 0;
  if (name == "lt") {
    single = '<';
  } else if (name == "gt") {
    single = '>';
  } else if (name == "amp") {
    single = '&';
  } else if (name == "apos") {
    single = '\'';
  } else if (name == "quot") {
    single = '"';
  } else if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return reference;
    std::uint32_t code = 0;
    for (const char c : digits) {
      std::uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'a' && c <= 'f') {
        digit = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (hex && c >= 'A' && c <= 'F') {
        digit = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return reference;
      }
      code = code * (hex ? 16 : 10) + digit;  // 8 hex or 9 decimal digits at most: no overflow
    }
    if (!is_allowed_character(code)) return reference;
    reference.length = encode_utf8(code, reference.text.data());
    reference.step = Step::next;
    return reference;
  } else {
    return reference;
  }
  reference.text[0] = single;
  reference.length = 1;
  reference.step = Step::next;
  return reference;
}

// A namespace name that libxml2's URI parser surely takes: an ASCII scheme, then
// unreserved characters, slashes and colons, with a plain host when there is one.
bool is_plain_namespace_name(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == uri.size()) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = uri[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  std::string_view rest = uri.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    const std::size_t host_end = rest.find('/', 2);
    const std::string_view host = rest.substr(2, host_end == std::string_view::npos ? rest.size() - 2 : host_end - 2);
    if (host.empty() || host.find(':') != std::string_view::npos) return false;
  }
  for (const char c : rest) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (!unreserved && c != '/' && c != ':') return false;
  }
  return true;
}

// Bounds the bytes of distinct names seen, as libxml2's dictionary would hold them. A
// few recent names are compared before the set, which keeps most names out of it.
// kKeepAll: every distinct name is kept, for parts whose names are joined later.
template <bool kKeepAll>
class DistinctNames {
 public:
  // False once the distinct names exceed the budget. Runs for every name read.
  [[gnu::always_inline]] bool note(std::string_view name) {
    // While all the names read, repeats included, stay within the budget, so do the
    // distinct ones; past it those are counted, and the total stays below twice the budget.
    if (!kKeepAll && bytes_read_ <= kMaxDistinctNameBytes) {
      bytes_read_ += name.size() + kDistinctNameOverhead;
      return true;
    }
    if (recent_.empty()) recent_.resize(kRecentSlots);
    RecentName& slot = recent_[_slot_of(name)];
    // A slot holds names of up to kRecentNameBytes only; any other size it shows is none.
    if (name.size() <= kRecentNameBytes && slot.size == name.size() &&
        equal_bytes(slot.bytes.data(), name.data(), name.size())) {
      return true;
    }
    return _note_new(name, slot);
  }

  std::unordered_set<std::string> take_seen() { return std::move(seen_); }

 private:
  // A recent name, held in place so that comparing with it reads no other memory.
  static constexpr std::size_t kRecentNameBytes = 30;
  static constexpr std::size_t kRecentSlots = 256;
  struct RecentName {
    std::size_t size = kRecentNameBytes + 1;  // no name
    std::array<char, kRecentNameBytes> bytes{};
  };

  bool _note_new(std::string_view name, RecentName& slot) {
    if (name.size() <= kRecentNameBytes) {
      slot.size = name.size();
      std::memcpy(slot.bytes.data(), name.data(), name.size());
    }
    if (seen_.emplace(name).second) bytes_ += name.size() + kDistinctNameOverhead;
    return bytes_ <= kMaxDistinctNameBytes;
  }

  static std::size_t _slot_of(std::string_view name) {
    if (name.empty()) return 0;
    const auto first = static_cast<unsigned char>(name.front());
    const auto middle = static_cast<unsigned char>(name[name.size() / 2]);
    const auto last = static_cast<unsigned char>(name.back());
    return (name.size() * 131 + first * 31 + middle * 17 + last) % kRecentSlots;
  }

  std::size_t bytes_read_ = 0;
  std::vector<RecentName> recent_;
  std::unordered_set<std::string> seen_;
  std::size_t bytes_ = 0;
};

// A qualified name: prefix and local part (prefix empty without a colon).
struct QualifiedName {
  std::string_view whole;
  std::string_view prefix;
  std::string_view local;
};

struct Attribute {
  QualifiedName name;
  std::string_view raw_value;  // as written, between the quotes
  bool has_reference = false;
};

using Binding = NamespaceBinding;

struct OpenElement {
  std::size_t name_begin;     // in open_names_
  std::size_t bindings_size;  // bindings_ before the element's own declarations
};

// The open elements, at most kMaxDepth of them, held in place: a tag never allocates. The
// reader refuses a start tag past that depth before it pushes.
class OpenElements {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const OpenElement& operator[](std::size_t i) const { return items_[i]; }
  const OpenElement& back() const { return items_[size_ - 1]; }
  void push_back(const OpenElement& element) { items_[size_++] = element; }
  void pop_back() { --size_; }

 private:
  std::array<OpenElement, kMaxDepth> items_;
  std::size_t size_ = 0;
};

// The encodings the reader takes: UTF-8 as it is, windows-1251 read through a conversion.
enum class DocumentEncoding { utf8, windows_1251 };

// kPart: the reader of a part of a document (see plain_document_part.hpp); what only parts
// need costs the reader of whole documents nothing.
template <bool kPart>
class PlainDocumentScanner {
 public:
  // source gives the document in UTF-8; encoding is the one its declaration must name.
  // request: null for a whole document.
  PlainDocumentScanner(ByteSource& source, DocumentEncoding encoding, CadastralNumberSearch& search,
                       std::vector<char>& buffer, const PlainPartRequest* request = nullptr)
      : source_(source), encoding_(encoding), collector_(search), buffer_size_(buffer.size()), buffer_(buffer.data()) {
    if (request == nullptr) return;
    buffer_offset_ = request->begin;
    stop_at_ = request->stop_at;
    on_root_open_ = request->on_root_open;
    if (request->begin == 0) return;
    inside_outer_elements_ = true;
    place_ = Place::content;
    bindings_ = request->root_bindings;
    collector_.start_inside_element();
  }

  std::optional<ScannedDocument> run() {
    if (_run() != Outcome::ended) return std::nullopt;
    NumberSet numbers = collector_.take_numbers();
    return ScannedDocument{std::move(numbers), document_facts_from(collector_.take_fact_candidates())};
  }

  PlainPartResult run_part() {
    PlainPartResult part;
    const Outcome outcome = _run();
    if (outcome == Outcome::doubt) return part;
    part.taken = true;
    part.at_document_end = outcome == Outcome::ended;
    part.end = buffer_offset_ + pos_;
    part.numbers = collector_.take_numbers();
    part.fact_candidates = collector_.take_fact_candidates();
    part.closed_outer = std::move(closed_outer_);
    for (std::size_t i = 0; i < open_.size(); ++i) {
      // An element's own declarations are the bindings up to the next open element's.
      const bool innermost = i + 1 == open_.size();
      const std::size_t name_end = innermost ? open_names_.size() : open_[i + 1].name_begin;
      const std::size_t bindings_end = innermost ? bindings_.size() : open_[i + 1].bindings_size;
      part.left_open.push_back({open_names_.substr(open_[i].name_begin, name_end - open_[i].name_begin),
                                bindings_end > open_[i].bindings_size});
    }
    part.deepest_start = deepest_start_;
    part.only_epilog_after_last_outer_close = only_epilog_after_outer_close_;
    part.distinct_names = names_.take_seen();
    return part;
  }

  // Whether the document gave up because it declares windows-1251 and was read as UTF-8.
  bool declares_windows_1251() const { return declares_windows_1251_; }

 private:
  enum class Place { prolog, content, epilog };
  enum class Outcome { doubt, stopped, ended };

  Outcome _run() {
    // The declaration is ASCII, and is read before the bytes are checked as UTF-8.
    if (!_read_more() || (!(kPart && inside_outer_elements_) && !_start()) || !_check_read()) return Outcome::doubt;
    for (;;) {
      const Step step = _parse_available();
      if (step == Step::doubt) return Outcome::doubt;
      if (kPart && step == Step::stop) return Outcome::stopped;
      if (source_ended_) {
        // A part after the first may end the document anywhere: the joining judges that.
        const bool whole = place_ == Place::epilog || (kPart && inside_outer_elements_);
        return pos_ == filled_ && whole ? Outcome::ended : Outcome::doubt;
      }
      if (!_refill()) return Outcome::doubt;
    }
  }

  // Moves the unparsed bytes to the front and reads more; false when the document holds
  // bytes that are no XML characters, or a construct longer than the buffer.
  bool _refill() { return _read_more() && _check_read(); }

  bool _read_more() {
    collector_.hold_text();
    std::memmove(buffer_, buffer_ + pos_, filled_ - pos_);
    if constexpr (kPart) _place_stop();
    filled_ -= pos_;
    checked_ -= pos_;
    pos_ = 0;
    if (filled_ == buffer_size_) return false;
    while (filled_ < buffer_size_) {
      const std::size_t count = source_.read(buffer_ + filled_, buffer_size_ - filled_);
      if (count == 0) {
        source_ended_ = true;
        break;
      }
      filled_ += count;
    }
    return true;
  }

  // A part: notes where the bytes from pos_ on, about to move to the front, lie in the
  // document, and where in the buffer the part's end may come.
  void _place_stop() {
    buffer_offset_ += pos_;
    if (stop_at_ <= buffer_offset_) {
      stop_from_ = buffer_;
    } else {
      stop_from_ =
          stop_at_ - buffer_offset_ < buffer_size_ ? buffer_ + (stop_at_ - buffer_offset_) : buffer_ + buffer_size_;
    }
  }

  bool _check_read() {
    const CharacterCheck check = check_xml_characters(buffer_ + checked_, filled_ - checked_);
    if (check.failed) return false;
    checked_ += check.valid;
    return !source_ended_ || checked_ == filled_;
  }

  // The byte-order mark and the XML declaration, which must be whole in the first buffer.
  bool _start() {
    const char* data = buffer_;
    const std::string_view head(data, filled_);
    if (head.substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
    const std::string_view rest = head.substr(pos_);
    if (rest.size() >= 6 && rest.substr(0, 5) == "<?xml" && is_space(rest[5])) {
      const std::size_t close = rest.find("?>");
      if (close == std::string_view::npos || !_is_plain_declaration(rest.substr(5, close - 5))) return false;
      pos_ += close + 2;
    } else if (rest.empty() || !(rest[0] == '<' || is_space(rest[0]))) {
      return false;
    }
    return true;
  }

  // version="1.0", then optionally encoding="UTF-8" (or "windows-1251" where that is what
  // is read) and standalone="yes" or "no".
  bool _is_plain_declaration(std::string_view text) {
    std::size_t at = 0;
    auto pseudo_attribute = [&](std::string_view name, std::string_view& value) {
      const std::size_t before = at;
      while (at < text.size() && is_space(text[at])) ++at;
      if (at == before || text.substr(at, name.size()) != name) {
        at = before;
        return false;
      }
      at += name.size();
      while (at < text.size() && is_space(text[at])) ++at;
      if (at >= text.size() || text[at] != '=') return false;
      ++at;
      while (at < text.size() && is_space(text[at])) ++at;
      if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
      const std::size_t close = text.find(text[at], at + 1);
      if (close == std::string_view::npos) return false;
      value = text.substr(at + 1, close - at - 1);
      at = close + 1;
      return true;
    };
    std::string_view value;
    if (!pseudo_attribute("version", value) || value != "1.0") return false;
    const bool names_encoding = pseudo_attribute("encoding", value);
    const bool windows_1251 = names_encoding && equals_ignoring_ascii_case(value, "windows-1251");
    declares_windows_1251_ = windows_1251;
    if (encoding_ == DocumentEncoding::windows_1251 ? !windows_1251
                                                    : names_encoding && !equals_ignoring_ascii_case(value, "utf-8")) {
      return false;
    }
    if (pseudo_attribute("standalone", value) && value != "yes" && value != "no") return false;
    while (at < text.size() && is_space(text[at])) ++at;
    return at == text.size();
  }

  Step _parse_available() {
    for (;;) {
      const char* p = buffer_ + pos_;
      const char* end = buffer_ + checked_;
      if (p == end) return Step::more;
      Step step = Step::next;
      if (*p == '<') {
        if (kPart && p >= stop_from_) {
          if (end - p < 2) return Step::more;
          if (starts_plain_tag(p[1])) return Step::stop;
        }
        step = _markup(p, end);
      } else if (place_ == Place::content) {
        step = _text(p, end);
      } else {
        // Outside the root element only white space may stand between markup.
        const char* after = skip_space(p, end);
        if (after < end && *after != '<') return Step::doubt;
        _advance_to(after);
      }
      if (step != Step::next) return step;
    }
  }

  void _advance_to(const char* p) { pos_ = static_cast<std::size_t>(p - buffer_); }

  Step _text(const char* p, const char* end) {
    const auto [stop, colon] = find_first_of_noting_colon(p, end, '<', '&', ']');
    if (kPart && only_epilog_after_outer_close_ && (skip_space(p, stop) != stop || (stop != end && *stop != '<'))) {
      only_epilog_after_outer_close_ = false;
    }
    if (stop > p) collector_.character_data_in_place(std::string_view(p, static_cast<std::size_t>(stop - p)), colon);
    _advance_to(stop);
    if (stop == end) return Step::more;
    if (*stop == '<') return Step::next;
    if (*stop == ']') {
      // "]]>" may not stand in character data.
      if (end - stop < 3) return Step::more;
      if (stop[1] == ']' && stop[2] == '>') return Step::doubt;
      collector_.character_data("]");
      _advance_to(stop + 1);
      return Step::next;
    }
    const Reference reference = read_reference(stop, end);
    if (reference.step != Step::next) return reference.step;
    collector_.character_data(std::string_view(reference.text.data(), reference.length));
    _advance_to(reference.end);
    return Step::next;
  }

  Step _markup(const char* p, const char* end) {
    if (end - p < 2) return Step::more;
    switch (p[1]) {
      case '/':
        return _end_tag(p, end);
      case '?':
        return _processing_instruction(p, end);
      case '!':
        return _comment_or_cdata(p, end);
      default:
        return _start_tag(p, end);
    }
  }

  // Reads a qualified name at p; sets p past it. Names are ASCII, at most one colon, each
  // part starting with a letter or '_'.
  [[gnu::always_inline]] static Step _qualified_name(const char*& p, const char* end, QualifiedName& name) {
    const char* begin = p;
    const auto [q, has_colon] = find_name_end(p, end);
    if (q == end) return Step::more;
    const auto length = static_cast<std::size_t>(q - begin);
    if (length == 0 || length > kMaxNameBytes || kNameTable[static_cast<unsigned char>(*begin)] != kNameStart) {
      return Step::doubt;
    }
    name.whole = std::string_view(begin, length);
    const std::size_t colon = has_colon ? name.whole.find(':') : std::string_view::npos;
    if (colon == std::string_view::npos) {
      name.prefix = {};
      name.local = name.whole;
    } else {
      name.prefix = name.whole.substr(0, colon);
      name.local = name.whole.substr(colon + 1);
      if (name.local.empty() || kNameTable[static_cast<unsigned char>(name.local[0])] != kNameStart ||
          name.local.find(':') != std::string_view::npos) {
        return Step::doubt;
      }
    }
    p = q;
    return Step::next;
  }

  Step _start_tag(const char* p, const char* end) {
    if (place_ == Place::epilog || open_.size() >= kMaxDepth) return Step::doubt;
    if (kPart && inside_outer_elements_) {
      deepest_start_ = std::max(deepest_start_, static_cast<std::ptrdiff_t>(open_.size()) -
                                                    static_cast<std::ptrdiff_t>(closed_outer_.size()));
    }
    const char* q = p + 1;
    QualifiedName element;
    if (const Step step = _qualified_name(q, end, element); step != Step::next) return step;
    attributes_.clear();
    bool empty = false;
    for (;;) {
      const char* after_space = skip_space(q, end);
      if (after_space == end) return Step::more;
      if (*after_space == '>') {
        q = after_space + 1;
        break;
      }
      if (*after_space == '/') {
        if (after_space + 1 == end) return Step::more;
        if (after_space[1] != '>') return Step::doubt;
        q = after_space + 2;
        empty = true;
        break;
      }
      if (after_space == q) return Step::doubt;  // attributes are separated by white space
      q = after_space;
      Attribute attribute;
      if (const Step step = _qualified_name(q, end, attribute.name); step != Step::next) return step;
      q = skip_space(q, end);
      if (q == end) return Step::more;
      if (*q != '=') return Step::doubt;
      q = skip_space(q + 1, end);
      if (q == end) return Step::more;
      const char quote = *q;
      if (quote != '"' && quote != '\'') return Step::doubt;
      const char* value_end = q + 1;
      for (;;) {
        value_end = find_first_of(value_end, end, quote, '<', '&');
        if (value_end == end) return Step::more;
        if (*value_end == quote) break;
        if (*value_end == '<') return Step::doubt;
        attribute.has_reference = true;
        ++value_end;
      }
      attribute.raw_value = std::string_view(q + 1, static_cast<std::size_t>(value_end - q - 1));
      attributes_.push_back(attribute);
      q = value_end + 1;
    }
    // The tag is whole: from here on nothing waits for more bytes.
    _advance_to(q);
    return _open_element(element, empty) ? Step::next : Step::doubt;
  }

  bool _open_element(const QualifiedName& element, bool empty) {
    const std::size_t bindings_before = bindings_.size();
    for (const Attribute& attribute : attributes_) {
      if (!_is_declaration(attribute.name)) continue;
      if (!_declare(attribute, bindings_before)) return false;
    }
    if (!names_.note(element.whole)) return false;
    const std::string* element_uri = _resolve(element.prefix);
    if (element_uri == nullptr) return false;
    collector_.start_element(element.local, !element_uri->empty());
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
      const Attribute& attribute = attributes_[i];
      if (_is_declaration(attribute.name)) continue;
      if (!names_.note(attribute.name.whole)) return false;
      // Two attributes may not share an expanded name; with prefixes in play the
      // comparison needs the URIs, so any shared local part goes to libxml2.
      for (std::size_t j = 0; j < i; ++j) {
        if (attributes_[j].name.local == attribute.name.local) return false;
      }
      const std::string* uri = &no_namespace_;
      if (!attribute.name.prefix.empty()) {
        uri = _resolve(attribute.name.prefix);
        if (uri == nullptr) return false;
      }
      std::string_view value = attribute.raw_value;
      if (attribute.has_reference) {
        if (!_expand_references(value)) return false;
        value = expanded_value_;
      }
      collector_.attribute(*uri, attribute.name.local, value);
    }
    const bool root = place_ == Place::prolog;
    if (root) place_ = Place::content;
    if (kPart) only_epilog_after_outer_close_ = false;
    if (empty) {
      collector_.end_element();
      _drop_bindings_from(bindings_before);
      if (open_.empty() && !(kPart && inside_outer_elements_)) place_ = Place::epilog;
      return true;
    }
    open_.push_back({open_names_.size(), bindings_before});
    open_names_.append(element.whole);
    if (kPart && root && on_root_open_) on_root_open_(bindings_);
    return true;
  }

  static bool _is_declaration(const QualifiedName& name) {
    return name.prefix.empty() ? name.local == "xmlns" : name.prefix == "xmlns";
  }

  // A namespace declaration of the tag being opened; the reserved prefixes, references
  // and unusual namespace names go to libxml2.
  bool _declare(const Attribute& attribute, std::size_t bindings_before) {
    const std::string_view prefix = attribute.name.prefix.empty() ? std::string_view() : attribute.name.local;
    const std::string_view uri = attribute.raw_value;
    if (attribute.has_reference || prefix == "xml" || prefix == "xmlns") return false;
    if (!(uri.empty() && prefix.empty()) && !is_plain_namespace_name(uri)) return false;
    if (uri == kXmlNamespace || uri == kXmlnsNamespace) return false;
    for (std::size_t i = bindings_before; i < bindings_.size(); ++i) {
      if (bindings_[i].prefix == prefix) return false;  // declared twice in one tag
    }
    if (!names_.note(uri)) return false;
    bindings_.push_back({std::string(prefix), std::string(uri)});
    return true;
  }

  // The namespace name bound to a prefix ("" for none), or null when the prefix is
  // unbound or reserved.
  [[gnu::always_inline]] const std::string* _resolve(std::string_view prefix) const {
    // Most documents bind no prefix at all.
    if (bindings_.empty()) return prefix.empty() ? &no_namespace_ : nullptr;
    return _resolve_bound(prefix);
  }
  const std::string* _resolve_bound(std::string_view prefix) const {
    if (prefix == "xml" || prefix == "xmlns") return nullptr;
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
      if (binding->prefix == prefix) return &binding->uri;
    }
    return prefix.empty() ? &no_namespace_ : nullptr;
  }

  // Ends the declarations of the element just closed (most elements have none).
  [[gnu::always_inline]] void _drop_bindings_from(std::size_t size) {
    if (bindings_.size() != size) _erase_bindings_from(size);
  }
  void _erase_bindings_from(std::size_t size) {
    bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(size), bindings_.end());
  }

  bool _expand_references(std::string_view raw) {
    expanded_value_.clear();
    const char* p = raw.data();
    const char* end = raw.data() + raw.size();
    while (p < end) {
      const auto* ampersand = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
      if (ampersand == nullptr) ampersand = end;
      expanded_value_.append(p, static_cast<std::size_t>(ampersand - p));
      if (ampersand == end) break;
      const Reference reference = read_reference(ampersand, end);
      if (reference.step != Step::next) return false;
      expanded_value_.append(reference.text.data(), reference.length);
      p = reference.end;
    }
    return true;
  }

  Step _end_tag(const char* p, const char* end) {
    if (open_.empty()) return kPart && inside_outer_elements_ ? _outer_end_tag(p, end) : Step::doubt;
    // Only the open element's name can close it: compare with it rather than read a name.
    const OpenElement element = open_.back();
    const std::string_view open_name = std::string_view(open_names_).substr(element.name_begin);
    const char* q = p + 2;
    if (static_cast<std::size_t>(end - q) <= open_name.size()) return Step::more;
    if (!equal_bytes(q, open_name.data(), open_name.size())) return Step::doubt;
    q = skip_space(q + open_name.size(), end);
    if (q == end) return Step::more;
    if (*q != '>') return Step::doubt;
    _advance_to(q + 1);
    collector_.end_element();
    open_names_.resize(element.name_begin);
    _drop_bindings_from(element.bindings_size);
    open_.pop_back();
    if (kPart) only_epilog_after_outer_close_ = false;
    if (open_.empty() && !(kPart && inside_outer_elements_)) place_ = Place::epilog;
    return Step::next;
  }

  // In a part: the end tag of an element the part has not seen open. Its name is noted,
  // for the joining to compare with the element open there.
  Step _outer_end_tag(const char* p, const char* end) {
    const char* q = p + 2;
    QualifiedName name;
    if (const Step step = _qualified_name(q, end, name); step != Step::next) return step;
    q = skip_space(q, end);
    if (q == end) return Step::more;
    if (*q != '>') return Step::doubt;
    _advance_to(q + 1);
    collector_.end_element();
    closed_outer_.emplace_back(name.whole);
    only_epilog_after_outer_close_ = true;
    return Step::next;
  }

  Step _processing_instruction(const char* p, const char* end) {
    const char* q = p + 2;
    QualifiedName target;
    if (const Step step = _qualified_name(q, end, target); step != Step::next) return step;
    // A colon, or a target that reads "xml" in any letter case, is libxml2's to judge.
    if (!target.prefix.empty() || equals_ignoring_ascii_case(target.whole, "xml")) return Step::doubt;
    // The target ends the instruction ("?>") or white space follows it.
    if (*q == '?') {
      if (q + 1 == end) return Step::more;
      if (q[1] != '>') return Step::doubt;
    } else if (!is_space(*q)) {
      return Step::doubt;
    }
    const std::string_view rest(q, static_cast<std::size_t>(end - q));
    const std::size_t close = rest.find("?>");
    if (close == std::string_view::npos) return Step::more;
    _advance_to(q + close + 2);
    collector_.other_markup();
    return Step::next;
  }

  Step _comment_or_cdata(const char* p, const char* end) {
    constexpr std::string_view kCommentOpen = "<!--";
    constexpr std::string_view kCdataOpen = "<![CDATA[";
    const std::string_view available(p, static_cast<std::size_t>(end - p));
    const bool comment = available.substr(0, kCommentOpen.size()) == kCommentOpen;
    if (!comment && available.size() < kCdataOpen.size()) {
      const bool may_open = kCommentOpen.substr(0, available.size()) == available.substr(0, kCommentOpen.size()) ||
                            kCdataOpen.substr(0, available.size()) == available;
      return may_open ? Step::more : Step::doubt;
    }
    if (comment) {
      // "--" may appear only as the start of "-->".
      const std::size_t dashes = available.find("--", kCommentOpen.size());
      if (dashes == std::string_view::npos || dashes + 2 >= available.size()) return Step::more;
      if (available[dashes + 2] != '>') return Step::doubt;
      _advance_to(p + dashes + 3);
      collector_.other_markup();
      return Step::next;
    }
    if (available.substr(0, kCdataOpen.size()) != kCdataOpen || place_ != Place::content) return Step::doubt;
    if (kPart) only_epilog_after_outer_close_ = false;
    const std::size_t close = available.find("]]>", kCdataOpen.size());
    if (close == std::string_view::npos) return Step::more;
    collector_.character_data(available.substr(kCdataOpen.size(), close - kCdataOpen.size()));
    _advance_to(p + close + 3);
    return Step::next;
  }

  ByteSource& source_;
  DocumentEncoding encoding_;
  bool declares_windows_1251_ = false;
  CadastralNumberCollector collector_;
  std::size_t buffer_size_;
  char* buffer_;
  std::size_t pos_ = 0;      // the first byte not yet parsed
  std::size_t checked_ = 0;  // the end of the bytes checked to be XML characters
  std::size_t filled_ = 0;   // the end of the bytes read
  bool source_ended_ = false;
  Place place_ = Place::prolog;

  OpenElements open_;
  std::string open_names_;  // the qualified names of the open elements, one after another
  std::vector<Binding> bindings_;
  const std::string no_namespace_;
  std::vector<Attribute> attributes_;
  std::string expanded_value_;
  DistinctNames<kPart> names_;

  // A part of a document (see plain_document_part.hpp).
  std::uint64_t buffer_offset_ = 0;  // where buffer_[0] lies in the document
  std::uint64_t stop_at_ = std::numeric_limits<std::uint64_t>::max();
  const char* stop_from_ = nullptr;     // stop_at_ in the buffer, or its end when stop_at_ lies beyond
  bool inside_outer_elements_ = false;  // a part after the first
  std::function<void(const std::vector<Binding>&)> on_root_open_;
  std::vector<std::string> closed_outer_;
  std::ptrdiff_t deepest_start_ = std::numeric_limits<std::ptrdiff_t>::min();
  bool only_epilog_after_outer_close_ = false;
};

}  // namespace

bool starts_plain_tag(char byte_after_angle) {
  return byte_after_angle == '/' || kNameTable[static_cast<unsigned char>(byte_after_angle)] == kNameStart;
}

PlainPartResult scan_plain_document_part(ByteSource& source, const PlainPartRequest& request,
                                         CadastralNumberSearch& search) {
  try {
    std::vector<char>& buffer = search.read_buffer();
    buffer.resize(request.buffer_bytes);
    return PlainDocumentScanner<true>(source, DocumentEncoding::utf8, search, buffer, &request).run_part();
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<ScannedDocument> scan_plain_document(ByteSource& source, CadastralNumberSearch& search,
                                                   std::size_t buffer_bytes) {
  std::vector<char>& buffer = search.read_buffer();
  try {
    buffer.resize(buffer_bytes);
    PlainDocumentScanner<false> scanner(source, DocumentEncoding::utf8, search, buffer);
    std::optional<ScannedDocument> document = scanner.run();
    if (document || !scanner.declares_windows_1251()) return document;
    source.rewind();
    Windows1251ByteSource converted(source);
    return PlainDocumentScanner<false>(converted, DocumentEncoding::windows_1251, search, buffer).run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace morwick
