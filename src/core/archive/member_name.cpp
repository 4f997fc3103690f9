#include "archive/member_name.hpp"

#include <iconv.h>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

// cp866 has a character for every byte, so the conversion cannot meet invalid input.
std::string cp866_to_utf8(std::string_view text) {
  const iconv_t converter = iconv_open("UTF-8", "CP866");
  // Without the conversion (a system without its tables) the name is still shown, damaged.
  if (converter == reinterpret_cast<iconv_t>(-1)) return make_valid_utf8(text);
  // iconv_t is a pointer to void on glibc and to a struct elsewhere; a guard closes either.
  struct Closer {
    iconv_t converter;
    ~Closer() { iconv_close(converter); }
  } const closer{converter};
  std::string input(text);
  std::string output(input.size() * 3, '\0');  // a cp866 byte is at most 3 bytes of UTF-8
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
    return make_valid_utf8(text);
  }
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::string decode_member_name(std::string_view raw_name, bool flagged_utf8) {
  if (is_valid_utf8(raw_name)) return std::string(raw_name);
  if (flagged_utf8) return make_valid_utf8(raw_name);
  return cp866_to_utf8(raw_name);
}

MemberPath make_member_path(std::string_view name) {
  MemberPath result;
  result.is_folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) result.climbed = true;
  bool first = true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view step = name.substr(start, end - start);
    start = end + 1;
    const bool drive_letter = first && step.size() == 2 && step[1] == ':' &&
                              ((step[0] >= 'A' && step[0] <= 'Z') || (step[0] >= 'a' && step[0] <= 'z'));
    if (!step.empty()) first = false;
    if (step.empty() || step == ".") continue;
    if (step == ".." || drive_letter) {
      result.climbed = true;
      continue;
    }
    if (!result.path.empty()) result.path += '/';
    result.path += step;
  }
  return result;
}

}  // namespace morwick
