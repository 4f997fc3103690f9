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

// A thread's kept inflater serves the members it reads one after another, also after one was
// left half read; a stream that finds it lent to another inflates with its own.
TEST(MemberStreamKeptInflater, ServesStreamsInTurnAndNeverTwoAtOnce) {
  const std::string document = file_bytes(kFixtures / "good" / "long.xml");
  const ZipArchive archive = ZipArchive::open_file(kFixtures / "good" / "long.zip");
  KeptInflater kept;
  {
    MemberStream left_half_read(archive, 0, {}, &kept);
    std::string start(4096, '\0');
    ASSERT_GT(left_half_read.read(start.data(), start.size()), 0u);
  }
  MemberStream first(archive, 0, {}, &kept);
  MemberStream second(archive, 0, {}, &kept);
  std::string first_bytes;
  std::string second_bytes;
  // In turns, so that a shared inflater would mix their states.
  std::string buffer(1000, '\0');
  for (bool more = true; more;) {
    const std::size_t from_first = first.read(buffer.data(), buffer.size());
    first_bytes.append(buffer, 0, from_first);
    const std::size_t from_second = second.read(buffer.data(), buffer.size());
    second_bytes.append(buffer, 0, from_second);
    more = from_first + from_second > 0;
  }
  EXPECT_EQ(first_bytes, document);
  EXPECT_EQ(second_bytes, document);
  EXPECT_EQ(read_whole_member(archive, 0, std::uint64_t{1} << 30, &kept), document);
}

}  // namespace
}  // namespace morwick
