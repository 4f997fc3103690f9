#include "zip/member_stream.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/utf8_path.hpp"

namespace morwick {
namespace {

const std::filesystem::path kFixtures = path_from_utf8(MORWICK_ARCHIVE_FIXTURES);

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Everything left in the stream, read in pieces of `piece` bytes.
std::string read_rest(MemberStream& stream, std::size_t piece) {
  std::string bytes;
  std::string buffer(piece, '\0');
  while (const std::size_t got = stream.read(buffer.data(), piece)) bytes.append(buffer, 0, got);
  return bytes;
}

// Whatever the reader's pieces, the inflater hands out the whole member and the CRC holds:
// its last output may come after the last stored byte was read.
class MemberStreamPieces : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MemberStreamPieces, InflatesTheWholeMemberAndReadsItAgainAfterRewind) {
  const std::string document = file_bytes(kFixtures / "good" / "long.xml");
  const ZipArchive archive = ZipArchive::open_file(kFixtures / "good" / "long.zip");
  MemberStream stream(archive, 0);
  ASSERT_EQ(stream.entry().method, ZIP_CM_DEFLATE);

  EXPECT_EQ(read_rest(stream, GetParam()), document);
  stream.rewind();
  std::string first(GetParam(), '\0');
  ASSERT_GT(stream.read(first.data(), first.size()), 0u);
  stream.rewind();
  EXPECT_EQ(read_rest(stream, GetParam()), document);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemberStreamPieces, ::testing::Values(1, 7, 4096, 65536, 1 << 20));

}  // namespace
}  // namespace morwick
