#include "text/content_fingerprint.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {
namespace {

std::uint64_t fingerprint_of(std::initializer_list<std::string_view> texts) {
  ContentFingerprint fingerprint;
  for (const std::string_view text : texts) fingerprint.add(text);
  return fingerprint.value();
}

// Contents that differ only in where one text ends and the next begins, in a zero byte at the
// end, or across a word of eight bytes, have different fingerprints; the same content the same.
TEST(ContentFingerprint, TellsApartTextsCutElsewhere) {
  using namespace std::string_view_literals;
  const std::vector<std::uint64_t> fingerprints = {
      fingerprint_of({"ab", "c"}),
      fingerprint_of({"a", "bc"}),
      fingerprint_of({"abc"}),
      fingerprint_of({"abc\0"sv}),
      fingerprint_of({"abcdefgh", ""}),
      fingerprint_of({"abcdefg", "h"}),
      fingerprint_of({"", "abcdefgh"}),
      fingerprint_of({"Реестр документов, вид 2"}),
      fingerprint_of({"Реестр документов, вид 3"}),
      fingerprint_of({}),
  };
  for (std::size_t i = 0; i < fingerprints.size(); ++i) {
    for (std::size_t j = i + 1; j < fingerprints.size(); ++j)
      EXPECT_NE(fingerprints[i], fingerprints[j]) << i << " " << j;
  }
  EXPECT_EQ(fingerprint_of({"Реестр документов, вид 2"}), fingerprints[7]);
}

}  // namespace
}  // namespace morwick
