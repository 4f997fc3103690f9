/*
 * Checks that reading a byte source ahead of its consumer changes neither the bytes nor the
 * failures the consumer sees. An in-memory source wrapped by ReadAheadSource stands in for an
 * archive member, and the tests compare what comes out with what went in over a table of block,
 * piece and chunk sizes. Two further tests cover destruction in mid-read and a rewind that throws.
 * The last runs the whole scanner over a large document with one thread and with two, and requires
 * equal outcomes. In every test the inner source is declared before its wrapper, because the
 * wrapper reads from it by reference and has to be destroyed first.
 */
#include "xml/read_ahead_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "text/cadastral_number.hpp"
#include "xml/cadastral_xml_scanner.hpp"

namespace morwick {
namespace {

// Bytes held in memory, handed out `piece` at a time, as inflating an archive member would:
// its reads are declared costly, and it may fail on cue once it has handed out `fail_at` bytes.
// Like an archive's directory, it may declare more bytes than it holds.
class InflatingLikeSource : public ByteSource {
 public:
  explicit InflatingLikeSource(std::string bytes, std::size_t piece = 4096,
                               std::optional<std::size_t> fail_at = std::nullopt)
      : bytes_(std::move(bytes)), piece_(piece), fail_at_(fail_at) {}

  std::size_t read(char* buffer, std::size_t size) override {
    // The flag is only ever set, so a single read off the constructing thread is remembered for
    // the life of the source.
    if (std::this_thread::get_id() != made_on_) read_on_another_thread = true;
    std::size_t limit = bytes_.size();
    if (fail_at_) {
      // Throws only once the position has reached the mark, so the bytes before it are handed out
      // first. With fail_at 25 and pieces of 7 the reads give 7, 7, 7 and 4 bytes, and the fifth
      // throws. A mark of 0 fails on the first read.
      if (position_ >= *fail_at_) throw std::runtime_error("damaged at " + std::to_string(*fail_at_));
      limit = std::min(limit, *fail_at_);
    }
    // Neither branch lets position_ pass limit, so the unsigned subtraction cannot wrap; at the
    // end it gives 0, which readers take as the end of the data.
    const std::size_t count = std::min({size, piece_, limit - position_});
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool rewindable() const override { return true; }
  void rewind() override {
    position_ = 0;
    ++rewinds;
  }
  std::uint64_t costly_read_bytes() const override { return std::max<std::uint64_t>(bytes_.size(), declared_bytes); }

  int rewinds = 0;
  // Atomic because the reading thread may set it while the test's thread looks at it.
  std::atomic<bool> read_on_another_thread{false};
  std::uint64_t declared_bytes = 0;

 private:
  std::string bytes_;
  std::size_t piece_;
  std::optional<std::size_t> fail_at_;
  std::size_t position_ = 0;
  std::thread::id made_on_ = std::this_thread::get_id();
};

std::string counting_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The step of 7 alone would repeat every 26 bytes; adding i / 251 shifts the pattern by one
  // letter every 251 bytes, so lost, repeated or swapped blocks show up in a comparison. Byte 251
  // is 'q', where the plain step would give 'p'.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return bytes;
}

// Reads everything, `chunk` bytes a call; the bytes read before a failure are kept in `read`.
std::string read_all(ByteSource& source, std::size_t chunk, std::string* read = nullptr) {
  std::string all;
  std::vector<char> buffer(chunk);
  for (;;) {
    const std::size_t count = source.read(buffer.data(), buffer.size());
    if (count == 0) return all;
    all.append(buffer.data(), count);
    // Copied after each chunk, since an exception from the next read destroys `all`.
    if (read != nullptr) *read = all;
  }
}

struct ReadAheadCase {
  const char* name;
  std::size_t document_bytes;
  std::size_t block_bytes;
  std::size_t blocks;
  std::size_t source_piece;
  std::size_t reader_chunk;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ReadAheadCase& c, std::ostream* out) { *out << c.name; }

class ReadAheadSourceTest : public ::testing::TestWithParam<ReadAheadCase> {};

TEST_P(ReadAheadSourceTest, GivesTheSourcesBytesInOrder) {
  const ReadAheadCase& c = GetParam();
  const std::string bytes = counting_bytes(c.document_bytes);
  InflatingLikeSource inner(bytes, c.source_piece);
  ReadAheadSource ahead(inner, c.block_bytes, c.blocks);
  EXPECT_EQ(read_all(ahead, c.reader_chunk), bytes);
  std::vector<char> buffer(16);
  EXPECT_EQ(ahead.read(buffer.data(), buffer.size()), 0u) << "the end stays the end";
}

TEST_P(ReadAheadSourceTest, FailureComesAfterEveryByteBeforeIt) {
  const ReadAheadCase& c = GetParam();
  const std::string bytes = counting_bytes(c.document_bytes);
  // For the empty document this is 0, so the failure comes before any byte and `read` stays empty.
  const std::size_t fail_at = c.document_bytes / 2;
  InflatingLikeSource inner(bytes, c.source_piece, fail_at);
  ReadAheadSource ahead(inner, c.block_bytes, c.blocks);
  std::string read;
  try {
    read_all(ahead, c.reader_chunk, &read);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "damaged at " + std::to_string(fail_at));
  }
  EXPECT_EQ(read, bytes.substr(0, fail_at));
  std::vector<char> buffer(16);
  EXPECT_THROW(ahead.read(buffer.data(), buffer.size()), std::runtime_error) << "the failure stays";
}

TEST_P(ReadAheadSourceTest, RewindStartsAgainFromTheFirstByte) {
  const ReadAheadCase& c = GetParam();
  const std::string bytes = counting_bytes(c.document_bytes);
  InflatingLikeSource inner(bytes, c.source_piece);
  ReadAheadSource ahead(inner, c.block_bytes, c.blocks);
  // At most a third of the document plus one byte, so in the larger cases the first rewind comes
  // with data still unread. The second comes after the end was reached.
  std::vector<char> buffer(std::min<std::size_t>(c.reader_chunk, c.document_bytes / 3 + 1));
  ahead.read(buffer.data(), buffer.size());
  ahead.rewind();
  EXPECT_EQ(read_all(ahead, c.reader_chunk), bytes);
  ahead.rewind();
  EXPECT_EQ(read_all(ahead, c.reader_chunk), bytes);
  EXPECT_EQ(inner.rewinds, 2);
}

// Fields run in the order document, block, block count, source piece, reader chunk. WholeBlocks
// ends exactly on a block edge (512 = 8 * 64), while LargeDefaults leaves a partial fifth block.
// The lambda's names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ReadAheadSourceTest,
    ::testing::Values(ReadAheadCase{"Empty", 0, 64, 2, 7, 10}, ReadAheadCase{"SmallerThanABlock", 50, 64, 2, 7, 10},
                      ReadAheadCase{"WholeBlocks", 64 * 8, 64, 2, 64, 64},
                      ReadAheadCase{"ReaderChunksLargerThanBlocks", 10'000, 64, 3, 13, 1000},
                      ReadAheadCase{"OneByteBlocks", 300, 1, 1, 5, 7},
                      ReadAheadCase{"ManyBlocksAhead", 100'000, 1024, 16, 333, 4096},
                      ReadAheadCase{"LargeDefaults", 5'000'000, 1024 * 1024, 4, 65536, 1024 * 1024}),
    [](const ::testing::TestParamInfo<ReadAheadCase>& info) { return std::string(info.param.name); });

TEST(ReadAheadSourceLifetimeTest, DestroyedWhileItsThreadWaitsForRoom) {
  const std::string bytes = counting_bytes(1'000'000);
  InflatingLikeSource inner(bytes, 1000);
  {
    // Two blocks of 100 bytes fill long before the million bytes run out, and the reader takes
    // only 10.
    ReadAheadSource ahead(inner, 100, 2);
    std::vector<char> buffer(10);
    EXPECT_EQ(ahead.read(buffer.data(), buffer.size()), 10u);
  }  // must neither hang nor read on after this
  SUCCEED();
}

TEST(ReadAheadSourceLifetimeTest, AFailedRewindIsThrownAgainInsteadOfWaiting) {
  class NoSecondStart : public InflatingLikeSource {
   public:
    using InflatingLikeSource::InflatingLikeSource;
    void rewind() override { throw std::runtime_error("archive gone"); }
  };
  NoSecondStart inner(counting_bytes(1000), 10);
  ReadAheadSource ahead(inner, 64, 2);
  EXPECT_THROW(ahead.rewind(), std::runtime_error);
  std::vector<char> buffer(10);
  // After the failed rewind no new bytes will come, so a read has to report the error rather than
  // block.
  EXPECT_THROW(ahead.read(buffer.data(), buffer.size()), std::runtime_error);
}

// A document of several blocks declared past the read-ahead size, read with a second thread to
// spare and without: the same numbers, or the same failure with the same text.
std::string large_document(const std::string& tail) {
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plan>\n";
  const std::string record = "  <land><cad_number>21:04:0501002:37</cad_number><x>401455.97</x></land>\n";
  while (document.size() < 3 * 1024 * 1024 + 1024) document += record;
  // This number occurs once, after the last record, so a scan that loses the tail cannot list it.
  document += "  <cad_number>21:04:0501003:2</cad_number>\n" + tail;
  return document;
}

struct LargeDocumentCase {
  const char* name;
  std::string tail;
  std::optional<std::size_t> fail_at;
};

TEST(ReadAheadScanTest, LargeCostlyDocumentGivesTheSameOutcomeOnOneThreadAndTwo) {
  const std::vector<LargeDocumentCase> cases = {
      {"Sound", "</plan>\n", std::nullopt},
      {"MalformedAtTheEnd", "<oops></plan>\n", std::nullopt},
      {"DamagedMidway", "</plan>\n", 3 * 1024 * 1024 / 2},
  };
  for (const LargeDocumentCase& c : cases) {
    for (const XmlScanPath path : {XmlScanPath::plain_first, XmlScanPath::libxml2_only}) {
      SCOPED_TRACE(std::string(c.name) + (path == XmlScanPath::plain_first ? ", plain first" : ", libxml2"));
      const std::string document = large_document(c.tail);
      std::vector<std::string> outcomes;
      for (const unsigned threads : {1u, 2u}) {
        InflatingLikeSource source(document, 1 << 16, c.fail_at);
        // Lifts the declared cost to at least the read-ahead threshold, whatever the document's
        // real size.
        source.declared_bytes = kReadAheadMinBytes;
        CadastralNumberSearch search;
        try {
          const NumberSet numbers = scan_cadastral_numbers(source, search, path, threads);
          std::string listed = "numbers:";
          for (const std::string& number : numbers) listed += " " + number;
          outcomes.push_back(listed);
        } catch (const XmlScanError& failure) {
          outcomes.push_back(std::string("failure: ") + failure.what());
        }
        EXPECT_EQ(source.read_on_another_thread, threads > 1);
      }
      ASSERT_EQ(outcomes.size(), 2u);
      EXPECT_EQ(outcomes[0], outcomes[1]);
      const bool sound = c.tail == "</plan>\n" && !c.fail_at;
      // rfind from position 0 is a prefix test: the failure's wording is left open here and only
      // has to match between the thread counts.
      EXPECT_EQ(outcomes[0].rfind(sound ? "numbers: 21:04:0501002:37 21:04:0501003:2" : "failure: ", 0), 0u)
          << outcomes[0];
    }
  }
}

}  // namespace
}  // namespace morwick
