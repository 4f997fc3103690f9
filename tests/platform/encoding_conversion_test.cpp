// The iconv contract that libxml2, FreeXL and archive names rely on: glibc's iconv on Linux,
// the adapter over the Win32 code pages on Windows. Both must give the same bytes and errors.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace morwick {
namespace {

// One iconv_open ... iconv_close, closed on every path.
class Converter {
 public:
  // The order is target first, as in iconv_open itself, while ConversionCase names the source
  // first.
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    // A failed open leaves no descriptor, and iconv_close must not be given the error value.
    if (is_open()) iconv_close(handle_);
  }
  // A copy would close the same descriptor a second time.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure by the value -1 cast to the handle type, not by a null pointer.
  bool is_open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `input` with an output buffer of `room` bytes; records where it stopped.
  std::string convert(const std::string& input, std::size_t room = 256) {
    std::string output(room, '\0');
    // iconv takes a non-const pointer to its input for historical reasons of its interface, but
    // does not write through it.
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    // iconv moves both pointers and lowers both counters as it goes, on failure too. That is how
    // the two lines further down know how much was read and written.
    result = iconv(handle_, &in, &in_left, &out, &out_left);
    // errno has a meaning only after a failure, and is read at once, before another call can
    // change it.
    error = result == static_cast<std::size_t>(-1) ? errno : 0;
    consumed = input.size() - in_left;
    output.resize(output.size() - out_left);
    return output;
  }

  std::size_t result = 0;
  int error = 0;
  std::size_t consumed = 0;

 private:
  iconv_t handle_;
};

struct ConversionCase {
  const char* name;
  const char* from;
  const char* to;
  // A std::string with an explicit length where needed, because UTF-16 text contains zero bytes
  // that would end a C string.
  std::string input;
  std::string expected;

  friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

class EncodingConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(EncodingConversionTest, ConvertsWholeText) {
  const ConversionCase& c = GetParam();
  Converter converter(c.to, c.from);
  ASSERT_TRUE(converter.is_open()) << c.from << " -> " << c.to;
  EXPECT_EQ(converter.convert(c.input), c.expected);
  EXPECT_EQ(converter.error, 0);
  // On success iconv returns the number of characters it converted irreversibly, so zero means
  // that nothing was approximated.
  EXPECT_EQ(converter.result, 0u);
}

// In the surrogate case the bytes 3D D8 00 DE are the units D83D and DE00, which together form
// U+1F600. Plain "UTF-16" takes the byte order from the mark and drops it, so both orders give the
// same single letter.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodingConversionTest,
    ::testing::Values(
        ConversionCase{"utf8_to_cp1251", "UTF-8", "CP1251", "Кадастр 21:04", "\xCA\xE0\xE4\xE0\xF1\xF2\xF0 21:04"},
        ConversionCase{"windows1251_to_utf8", "windows-1251", "UTF-8", "\xCA\xE0\xE4\xE0\xF1\xF2\xF0\xA8", "КадастрЁ"},
        ConversionCase{"cp866_to_utf8", "CP866", "UTF-8", "\x80\xE0\xE5\xA8\xA2 2018", "Архив 2018"},
        ConversionCase{"utf8_to_cp866", "UTF-8", "CP866", "Выписки", "\x82\xEB\xAF\xA8\xE1\xAA\xA8"},
        ConversionCase{"koi8r_to_utf8", "KOI8-R", "UTF-8", "\xE4\xCF\xCD", "Дом"},
        ConversionCase{"iso8859_5_to_utf8", "ISO-8859-5", "UTF-8", "\xB6", "Ж"},
        ConversionCase{"utf16le_to_utf8_with_surrogates", "UTF-16LE", "UTF-8",
                       std::string("\x16\x04\x3D\xD8\x00\xDE", 6), "Ж\U0001F600"},
        ConversionCase{"utf8_to_utf16be", "UTF-8", "UTF-16BE", "Ж1", std::string("\x04\x16\x00\x31", 4)},
        ConversionCase{"utf16_little_endian_mark_dropped", "UTF-16", "UTF-8", std::string("\xFF\xFE\x16\x04", 4), "Ж"},
        ConversionCase{"utf16_big_endian_mark_dropped", "UTF-16", "UTF-8", std::string("\xFE\xFF\x04\x16", 4), "Ж"},
        ConversionCase{"cp1251_to_utf16le", "CP1251", "UTF-16LE", "\xC6", std::string("\x16\x04", 2)},
        ConversionCase{"letter_case_of_names_ignored", "utf-8", "cp1251", "ж", "\xE6"}),
    testing::name_of_case<ConversionCase>);

TEST(EncodingConversion, RefusesAnUnknownEncoding) {
  // Cleared first, so that the EINVAL below must come from this open.
  errno = 0;
  Converter converter("UTF-8", "NO-SUCH-ENCODING-42");
  EXPECT_FALSE(converter.is_open());
  EXPECT_EQ(errno, EINVAL);
}

TEST(EncodingConversion, StopsAtAnInvalidByteAfterConvertingWhatCameBefore) {
  Converter converter("CP1251", "UTF-8");
  // The byte FF never occurs in UTF-8. The letter before it takes two bytes, hence 2 consumed, and
  // the letter after it must not be converted.
  const std::string output = converter.convert("Ж\xFFЖ");
  EXPECT_EQ(converter.error, EILSEQ);
  EXPECT_EQ(converter.consumed, 2u);  // pointing at the invalid byte
  EXPECT_EQ(output, "\xC6");
}

TEST(EncodingConversion, ReportsAnIncompleteCharacterAtTheEnd) {
  Converter converter("CP1251", "UTF-8");
  // D0 begins a two-byte character whose second byte is absent. The error differs from that of an
  // invalid byte, so a caller can tell that more input may complete it.
  const std::string output = converter.convert("Ж\xD0");
  EXPECT_EQ(converter.error, EINVAL);
  EXPECT_EQ(converter.consumed, 2u);
  EXPECT_EQ(output, "\xC6");
}

TEST(EncodingConversion, RefusesACharacterTheTargetCannotHold) {
  Converter converter("CP1251", "UTF-8");
  // The second character is valid UTF-8 but has no place in CP1251. It gives the same error as an
  // invalid byte, and no substitute is written.
  converter.convert("Ж中");
  EXPECT_EQ(converter.error, EILSEQ);
  EXPECT_EQ(converter.consumed, 2u);
}

// libxml2 converts in chunks: a full output buffer stops at a character boundary and the
// next call goes on from there.
TEST(EncodingConversion, GoesOnAfterTheOutputBufferFills) {
  Converter converter("UTF-8", "CP1251");
  const std::string input = "\xCA\xE0\xE4";
  // Each of these letters takes two bytes in UTF-8, so three bytes hold one letter, and the spare
  // byte must not receive half of the next.
  const std::string first = converter.convert(input, 3);
  EXPECT_EQ(converter.error, E2BIG);
  EXPECT_EQ(first, "К");
  EXPECT_EQ(converter.consumed, 1u);
  // The same descriptor goes on from the first unread byte, with enough room this time.
  EXPECT_EQ(converter.convert(input.substr(converter.consumed)), "ад");
  EXPECT_EQ(converter.error, 0);
}

}  // namespace
}  // namespace morwick
