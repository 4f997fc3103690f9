// The check that a stretch of bytes is UTF-8 made of XML characters: its wide steps over
// plain ASCII and two-byte characters must end exactly where a character-by-character
// reading ends, wherever in a step a character starts or is cut, at every width this
// processor runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.hpp"
#include "xml/byte_scan.hpp"

namespace morwick {
namespace {

// One character at a time, straight from the definitions: UTF-8 in its shortest form, and
// XML 1.0's characters (tab, line feed, carriage return, U+0020-U+D7FF, U+E000-U+FFFD,
// U+10000-U+10FFFF).
CharacterCheck check_one_by_one(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC0 && lead < 0xE0) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return {at, true};
    }
    for (std::size_t i = 1; i < length; ++i) {
      if (at + i == text.size()) return {at, false};  // cut: the rest may still come
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return {at, true};
      code = (code << 6) | (next & 0x3Fu);
    }
    const std::uint32_t shortest_from[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool xml_character = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                               (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    if (code < shortest_from[length] || !xml_character) return {at, true};
    at += length;
  }
  return {at, false};
}

// The widths this processor runs, narrowest first: the widest one is what the scanner uses.
std::vector<ScanWidth> runnable_widths() {
  std::vector<ScanWidth> widths;
  for (const ScanWidth width : {ScanWidth::bytes, ScanWidth::sse2, ScanWidth::avx2}) {
    if (width <= widest_scan_width()) widths.push_back(width);
  }
  return widths;
}

void expect_same_as_one_by_one(const std::string& text) {
  const CharacterCheck expected = check_one_by_one(text);
  for (const ScanWidth width : runnable_widths()) {
    const CharacterCheck got = check_xml_characters_at(width, text.data(), text.size());
    EXPECT_EQ(got.valid, expected.valid) << "width " << static_cast<int>(width);
    EXPECT_EQ(got.failed, expected.failed) << "width " << static_cast<int>(width);
  }
}

struct CharacterCase {
  std::string name;
  std::string text;
  std::size_t valid;
  bool failed;
};

void PrintTo(const CharacterCase& c, std::ostream* out) { *out << c.name; }

const std::string kAscii64(64, 'a');
const std::string kCyrillic32 = [] {
  std::string text;
  for (int i = 0; i < 16; ++i) text += "Жё";
  return text;
}();

class CharacterCheckTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterCheckTest, EndsWhereTheFirstNonCharacterStarts) {
  const CharacterCase& c = GetParam();
  const CharacterCheck check = check_xml_characters(c.text.data(), c.text.size());
  EXPECT_EQ(check.valid, c.valid);
  EXPECT_EQ(check.failed, c.failed);
  expect_same_as_one_by_one(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CharacterCheckTest,
    ::testing::Values(CharacterCase{"empty", "", 0, false},
                      CharacterCase{"ascii_with_line_ends", kAscii64 + "\t\r\n" + kAscii64, 131, false},
                      CharacterCase{"cyrillic", kCyrillic32 + kCyrillic32, 128, false},
                      CharacterCase{"control_character_after_wide_steps", kAscii64 + "\x01" + kAscii64, 64, true},
                      CharacterCase{"control_character_among_cyrillic", kCyrillic32 + "\x0B" + kCyrillic32, 64, true},
                      CharacterCase{"continuation_without_lead", kCyrillic32 + "\x80" + "b", 64, true},
                      CharacterCase{"lead_before_ascii", kCyrillic32 + "\xD0" + "b", 64, true},
                      CharacterCase{"two_leads", "abcdefghijklmno\xD0\xD0\x96", 15, true},
                      CharacterCase{"overlong_two_bytes", kAscii64 + "\xC1\x81", 64, true},
                      CharacterCase{"three_byte_letters", kAscii64 + "\xE2\x80\x94\xE2\x84\x96", 70, false},
                      CharacterCase{"four_byte_character", kCyrillic32 + "\xF0\x9F\x98\x80", 68, false},
                      CharacterCase{"surrogate", kCyrillic32 + "\xED\xA0\x80", 64, true},
                      CharacterCase{"u_fffe", kCyrillic32 + "\xEF\xBF\xBE", 64, true},
                      CharacterCase{"past_u_10ffff", kAscii64 + "\xF4\x90\x80\x80", 64, true},
                      CharacterCase{"cut_after_lead", kCyrillic32 + "\xD0", 64, false},
                      CharacterCase{"cut_inside_three_bytes", kAscii64 + "\xE2\x80", 64, false}),
    testing::name_of_case<CharacterCase>);

// Every probe at every place in the first 140 bytes of a text of ASCII, Cyrillic or both, so
// that it falls at each place of a wide step of every width, across step ends, and in the
// byte-wise tail.
TEST(CharacterCheck, AgreesWithOneByOneAtEveryPlace) {
  const std::vector<std::string> backgrounds = {
      std::string(160, 'x'), kCyrillic32 + kCyrillic32 + kCyrillic32 + kCyrillic32 + kCyrillic32,
      "ab\xD0\x96" + std::string(30, ' ') + kCyrillic32 + kCyrillic32 + kCyrillic32 + kCyrillic32};
  const std::vector<std::string> probes = {
      "\xD0\x96",         "\xD0", "\x96",   "\x01",    "\x7F", "\xC0\x80", "\xE2\x80\x94", "\xEF\xBF\xBF",
      "\xF0\x9F\x98\x80", "\xFF", "\r\n\t", "\xD0\xD0"};
  for (const std::string& background : backgrounds) {
    for (const std::string& probe : probes) {
      for (std::size_t place = 0; place <= 140; ++place) {
        std::string text = background;
        text.insert(place, probe);
        SCOPED_TRACE("probe " + ::testing::PrintToString(probe) + " at " + std::to_string(place));
        expect_same_as_one_by_one(text);
        // And cut short right after the probe, which may leave a character open.
        expect_same_as_one_by_one(text.substr(0, place + probe.size()));
      }
    }
  }
}

// The search for the end of a text (its '<', '&' or ']') and for a colon before it, from
// every start and with the stop at every place, at every width.
TEST(TextScan, StopsAndColonsAgreeAtEveryWidth) {
  const std::string background = std::string(70, 'x') + "Жё" + std::string(90, ' ');
  for (const char stop : {'<', '&', ']'}) {
    for (std::size_t place = 0; place < background.size(); ++place) {
      for (const bool colon_before_stop : {false, true}) {
        std::string text = background;
        text[place] = stop;
        if (colon_before_stop && place > 0) text[place / 2] = ':';
        if (!colon_before_stop && place + 1 < text.size()) text.back() = ':';  // after the stop: not counted
        const char* end = text.data() + text.size();
        for (std::size_t start = 0; start <= place; start += 7) {
          const char* begin = text.data() + start;
          const std::size_t expected_stop = place;
          const bool expected_colon = text.substr(start, place - start).find(':') != std::string::npos;
          SCOPED_TRACE("stop at " + std::to_string(place) + ", start " + std::to_string(start));
          const ScanStop inline_scan = find_first_of_noting_colon(begin, end, '<', '&', ']');
          EXPECT_EQ(inline_scan.stop - text.data(), static_cast<std::ptrdiff_t>(expected_stop));
          EXPECT_EQ(inline_scan.colon_before, expected_colon);
          for (const ScanWidth width : runnable_widths()) {
            const ScanStop scan = find_first_of_noting_colon_at(width, begin, end, '<', '&', ']');
            EXPECT_EQ(scan.stop - text.data(), static_cast<std::ptrdiff_t>(expected_stop));
            EXPECT_EQ(scan.colon_before, expected_colon);
          }
        }
      }
    }
  }
  // No stop at all: the end, with any colon on the way.
  const std::string plain = std::string(200, 'y') + ":" + std::string(50, 'y');
  for (const ScanWidth width : runnable_widths()) {
    const ScanStop scan =
        find_first_of_noting_colon_at(width, plain.data(), plain.data() + plain.size(), '<', '&', ']');
    EXPECT_EQ(scan.stop, plain.data() + plain.size());
    EXPECT_TRUE(scan.colon_before);
  }
}

}  // namespace
}  // namespace morwick
