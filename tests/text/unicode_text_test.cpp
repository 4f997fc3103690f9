/*
 * Checks trimming, lower-casing and UTF-8 repair of text against expected strings. The two loops
 * over code points build their own input: append_utf8 encodes a character, padded_with puts it at
 * both ends of a core, and trim_white_space must give back either the core or the untouched padded
 * text. The other checks are tables of named cases that the parameterized tests read through
 * GetParam(). The repair test also ties is_valid_utf8 to make_valid_utf8, so the two must agree on
 * what counts as valid.
 */
#include "text/unicode_text.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

// The range of the code point sets the length; its bits are then dealt out in groups of six,
// highest first, behind a lead byte that marks the length. U+00A0 is below 0x800, so it gives 0xC0
// | 2 = 0xC2 and 0x80 | 0x20 = 0xA0. Callers pass real code points: surrogates and values past
// U+10FFFF are not turned away here.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // U+10FFFF, the largest value used below, gives F4 8F BF BF.
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The same character goes on both ends, so one comparison covers the leading and the trailing
// side.
std::string padded_with(char32_t c, const std::string& core) {
  std::string padded;
  append_utf8(padded, c);
  padded += core;
  append_utf8(padded, c);
  return padded;
}

// The White_Space property plus the information separators U+001C..U+001F, as listed.
TEST(TrimTest, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
  // Starts and ends with a digit, so a correct trim stops exactly at the core.
  const std::string core = "21:04:0501002:37";
  for (char32_t c : {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
                     0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                     0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
    EXPECT_EQ(trim_white_space(padded_with(c, core)), core) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// Neighbours of the set and characters often taken for space (U+180E, U+200B, U+2060,
// U+FEFF) stay.
TEST(TrimTest, KeepsCharactersOutsideTheSet) {
  const std::string core = "21:04:0501002:37";
  for (char32_t c :
       {0x01,   0x08,   0x0E,   0x1B,   0x21,   0x84,   0x86,   0x9F,   0xA1,   0x167F, 0x1681, 0x180E,
        0x1FFF, 0x200B, 0x2027, 0x202A, 0x202E, 0x2030, 0x205E, 0x2060, 0x2FFF, 0x3001, 0xFEFF, 0x10FFFF}) {
    const std::string padded = padded_with(c, core);
    EXPECT_EQ(trim_white_space(padded), padded) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;

  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name instead
  // of the raw bytes of the struct.
  friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
};

class TrimCaseTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimCaseTest, Trims) { EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed); }

// In invalid_bytes_are_not_space the lone byte A0 and the lone lead C2 are the two halves of
// U+00A0 (C2 A0), but apart they form no character and must stay. Likewise E3 80 is U+3000 without
// its last byte.
INSTANTIATE_TEST_SUITE_P(Texts, TrimCaseTest,
                         ::testing::Values(TrimCase{"empty", "", ""}, TrimCase{"only_space", " \t\n\u3000\x1f", ""},
                                           TrimCase{"inner_space_kept", " a \u00A0 b ", "a \u00A0 b"},
                                           TrimCase{"mixed_ends", "\r\n\u2028\u00A0x\u205F\u0085\x1c", "x"},
                                           TrimCase{"zero_width_space_kept", "\u200Bx\u200B", "\u200Bx\u200B"},
                                           TrimCase{"byte_order_mark_kept", "\uFEFFx", "\uFEFFx"},
                                           TrimCase{"invalid_bytes_are_not_space", "\xa0x\xc2", "\xa0x\xc2"},
                                           TrimCase{"truncated_sequence_at_end", " x\xe3\x80", "x\xe3\x80"}),
                         testing::name_of_case<TrimCase>);

struct LowerCase {
  const char* name;
  std::string text;
  std::string lower;

  friend void PrintTo(const LowerCase& c, std::ostream* os) { *os << c.name; }
};

class LowerTest : public ::testing::TestWithParam<LowerCase> {};

// Every ASCII character, and the same with only 'A'-'Z' lowered ('@' and '[' stand beside them).
std::string every_ascii_character(bool lowered) {
  std::string text;
  // Adding 0x20 turns 'A' (0x41) into 'a' (0x61). The loop starts at 0, so the text begins with a
  // NUL and its 128 bytes can only be carried with an explicit length.
  for (int c = 0; c < 0x80; ++c) text += static_cast<char>(lowered && c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  return text;
}

TEST_P(LowerTest, LowerCasesEveryCodePoint) { EXPECT_EQ(to_lower_unicode(GetParam().text), GetParam().lower); }

// Lowering can change the byte length: U+0130 grows from two bytes to three, and the Kelvin sign
// shrinks from three to one. The literals in invalid_bytes_kept are split because a hex escape
// takes in every hex digit that follows, so 'A' right after \xff would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Texts, LowerTest,
    ::testing::Values(LowerCase{"ascii", "CadNum", "cadnum"},
                      LowerCase{"every_ascii_character", every_ascii_character(false), every_ascii_character(true)},
                      LowerCase{"expanded_name", "{URN:CAD:Rosreestr}Number", "{urn:cad:rosreestr}number"},
                      LowerCase{"cyrillic", "КадастровыйНомер", "кадастровыйномер"},
                      LowerCase{"capital_i_with_dot_becomes_two_code_points", "İ", "i\u0307"},
                      LowerCase{"kelvin_sign", "\u212A", "k"}, LowerCase{"capital_sharp_s", "\u1E9E", "\u00DF"},
                      LowerCase{"titlecase_digraph", "\u01C5", "\u01C6"},
                      LowerCase{"already_lower_and_digits", "ёж 21:04", "ёж 21:04"},
                      LowerCase{"invalid_bytes_kept",
                                "\xff"
                                "A\xc3",
                                "\xff"
                                "a\xc3"}),
    testing::name_of_case<LowerCase>);

struct RepairCase {
  const char* name;
  std::string text;
  std::string repaired;

  friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

class RepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTest, ReplacesEveryInvalidByte) {
  EXPECT_EQ(make_valid_utf8(GetParam().text), GetParam().repaired);
  // A case counts as valid exactly when its repaired form equals its text, so the table needs no
  // separate flag.
  EXPECT_EQ(is_valid_utf8(GetParam().text), GetParam().text == GetParam().repaired);
  EXPECT_TRUE(is_valid_utf8(GetParam().repaired));
}

// U+FFFD in UTF-8. One stands for each invalid byte, not for a whole bad sequence: the three bytes
// ED A0 80 become three of these, nine bytes in all.
const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, RepairTest,
    ::testing::Values(RepairCase{"ValidTextUnchanged", "21_04 участок \xF0\x9F\x98\x80.xml",
                                 "21_04 участок \xF0\x9F\x98\x80.xml"},
                      RepairCase{"Empty", "", ""},
                      RepairCase{"Windows1251Name", "\xF3\xF7.xml", kReplacement + kReplacement + ".xml"},
                      RepairCase{"LoneContinuationByte",
                                 "a\x80"
                                 "b",
                                 "a" + kReplacement + "b"},
                      RepairCase{"TruncatedSequenceAtEnd", "a\xD0", "a" + kReplacement},
                      RepairCase{"OverlongSlash", "\xC0\xAF", kReplacement + kReplacement},
                      RepairCase{"EncodedSurrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
                      RepairCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80",
                                 kReplacement + kReplacement + kReplacement + kReplacement},
                      RepairCase{"NulIsValid", std::string("a\0b", 3), std::string("a\0b", 3)}),
    testing::name_of_case<RepairCase>);

}  // namespace
}  // namespace morwick
