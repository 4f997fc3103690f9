// A large document read in parts on several threads: wherever it is cut, the parts give the
// numbers of the document read whole, or give up, and they give up on every document the
// whole reader doubts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "support/windows_skip.hpp"
#include "text/cadastral_number.hpp"
#include "xml/byte_source.hpp"
#include "xml/plain_document_in_parts.hpp"
#include "xml/plain_document_scanner.hpp"

namespace morwick {
namespace {

// The reference that every reading in parts is held against. An empty result means the whole
// reader gave the document up, which is different from reading it and finding no numbers.
std::optional<ScannedDocument> read_whole(const std::string& document) {
  MemoryByteSource source(document);
  CadastralNumberSearch search;
  return scan_plain_document(source, search);
}

// Each entry of share_starts begins a further part, so n entries make n + 1 parts. An empty result
// means that the parts gave up, which callers must tell apart from a wrong answer.
std::optional<ScannedDocument> read_split(const std::string& document, const std::vector<std::uint64_t>& share_starts,
                                          std::size_t buffer_bytes = kPlainDocumentBufferBytes) {
  const MemoryByteSource source(document);
  CadastralNumberSearch search;
  return scan_plain_document_split_at(source, share_starts, search, buffer_bytes);
}

// Where each '<' after the first byte stands.
std::vector<std::uint64_t> angle_positions(const std::string& document) {
  std::vector<std::uint64_t> positions;
  // Starts at 1 because a cut at byte 0 would leave nothing before it. For "<a><b/></a>" the
  // result is 3 and 7. Bytes are compared, not markup, so a '<' inside a comment or a CDATA
  // section counts and the document gets cut at such false tags too.
  for (std::size_t i = 1; i < document.size(); ++i) {
    if (document[i] == '<') positions.push_back(i);
  }
  return positions;
}

// Every record holds two different numbers: record 3 has 21:01:0201001:3 in its number element
// and, through the appended 0, 21:01:0201001:30 in the prose of its note. A record lost or cut
// short at the edge of a part therefore changes the resulting set.
std::string records(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = "21:01:0201001:" + std::to_string(i);
    text += "\n  <record><cad_number>" + n + "</cad_number><x>1.5</x><note>near " + n + "0 here</note></record>";
  }
  return text;
}

// One flag serves two checks: whether the whole reader takes the document, and whether at least
// one cut of it is read in parts. The two must agree for every case.
struct PartsCase {
  std::string name;
  std::string document;
  bool taken_somewhere;  // some cut is read in parts; otherwise none may be
};

void PrintTo(const PartsCase& c, std::ostream* out) { *out << c.name; }

// The cases aim at what a part cannot know from its own bytes: whether it begins inside a comment,
// what a prefix is bound to, how deep it is. With c bound again on q, a part starting inside q
// must judge c:x by urn:cad, not by the root's urn:a. In the mismatched case a cut at the wrong
// end tag puts b and its closing c in different parts, so the fault shows only when they are
// joined.
const PartsCase kCases[] = {
    {"plain_records", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + records(6) + "\n</root>\n", true},
    {"root_namespaces_and_prefixed_attributes",
     "<extract xmlns=\"urn://x-artefacts-rosreestr-ru/outgoing/kpt/10.0.1\" xmlns:S=\"urn://simple/1.0\">"
     "<land S:CadNum=\"21:04:0501002:40\"><cad_number>21:04:0501002:41</cad_number></land>"
     "<land CadastralNumber=\"21:04:0501002:42\"><b>21:04:0501002:43</b></land></extract>",
     true},
    {"tags_inside_comments_and_cdata",
     "<root><a>21:01:0201001:1</a><!-- <a>21:01:0201001:2</a> <b> --><c><![CDATA[<d>21:01:0201001:3</d>]]></c>"
     "<?pi <e>21:01:0201001:4</e>?><f>21:01:0201001:5</f></root>",
     true},
    {"number_across_a_comment", "<root><a>x</a><a>21:01:<!-- <b> -->0201001:7</a><a>y</a></root>", true},
    {"namespace_declared_below_the_root",
     "<root><cad_number>21:01:0201001:1</cad_number><q xmlns=\"urn:x\"><cad_number>21:01:0201001:2</cad_number>"
     "<cad_number>21:01:0201001:3</cad_number></q><cad_number>21:01:0201001:4</cad_number></root>",
     true},
    {"prefix_bound_again_below_the_root",
     "<root xmlns:c=\"urn:a\"><a c:x=\"21:01:0201001:1\"/><q xmlns:c=\"urn:cad\"><a c:x=\"21:01:0201001:2\"/>"
     "<a c:x=\"21:01:0201001:3\"/></q><a c:x=\"21:01:0201001:4\"/></root>",
     true},
    {"root_named_like_a_number_element",
     "<cad_number><cad_number>21:01:0201001:1</cad_number><a/><cad_number>21:01:0201001:2</cad_number></cad_number>",
     true},
    {"epilog_of_white_space_comments_and_instructions",
     "<root><a>21:01:0201001:1</a><b>21:01:0201001:2</b></root>\n<!-- <c> --><?pi x?>\n", true},
    {"mismatched_end_tag", "<root><a>21:01:0201001:1</a><b>21:01:0201001:2</c><d/></root>", false},
    {"tag_after_the_root", "<root><a>21:01:0201001:1</a><b/></root><c>21:01:0201001:2</c>", false},
    {"text_after_the_root", "<root><a>21:01:0201001:1</a><b/></root>21:01:0201001:2", false},
    {"unclosed_root", "<root><a>21:01:0201001:1</a><b>21:01:0201001:2</b>", false},
    {"end_tag_past_the_root", "<root><a>21:01:0201001:1</a></root></root>", false},
    // The facts read in parts, wherever the cut falls, are those of the whole document.
    {"old_plan_of_territory_certified_at_the_end",
     "<KPT xmlns=\"urn://x-artefacts-rosreestr-ru/outgoing/kpt/10.0.1\"><CadastralBlocks><CadastralBlock>" +
         records(3) +
         "<Number>5</Number><Date>2001-01-01</Date></CadastralBlock></CadastralBlocks><CertificationDoc>"
         "<Date>2017-07-10</Date><Number>99/2017/22503527</Number></CertificationDoc></KPT>",
     true},
    {"new_extract_with_requisites_first",
     "<extract_about_property_land><details_statement><group_top_requisites><date_formation>2023-07-27"
     "</date_formation><registration_number>КУВИ-001/2023-169870564</registration_number></group_top_requisites>"
     "</details_statement>" +
         records(3) + "</extract_about_property_land>",
     true},
    {"region_cadastr_with_blocks_after_its_certification",
     "<Region_Cadastr><Package><Certification_Doc><Date>2013-10-29</Date><Number>26/501/13-488436</Number>"
     "</Certification_Doc><Cadastral_Blocks><Cadastral_Block>" +
         records(2) + "</Cadastral_Block></Cadastral_Blocks></Package></Region_Cadastr>",
     true},
};

class PartsCases : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PartsCases, GiveTheWholeReadersNumbersWhereverTheDocumentIsCut) {
  const std::string& document = GetParam().document;
  const std::optional<ScannedDocument> whole = read_whole(document);
  ASSERT_EQ(whole.has_value(), GetParam().taken_somewhere) << "the whole reader's verdict";
  // A cut anywhere after one '<' up to the next gives the parts the cut at the next gives.
  const std::vector<std::uint64_t> angles = angle_positions(document);
  // For '<' at 3 and 7 the cuts are {3}, {3, 7} and {7}. The pairs make a middle part of one tag
  // and the text after it, the smallest there is, which may open or close elements belonging to
  // its neighbours.
  std::vector<std::vector<std::uint64_t>> cuts;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    cuts.push_back({angles[i]});
    if (i + 1 < angles.size()) cuts.push_back({angles[i], angles[i + 1]});
  }
  int taken = 0;
  for (const std::vector<std::uint64_t>& cut : cuts) {
    // Cut in three, the parts also read through a buffer that fills many times over.
    const std::optional<ScannedDocument> parts =
        read_split(document, cut, cut.size() > 1 ? 160 : kPlainDocumentBufferBytes);
    // Giving up is allowed for any single cut, since the document can then be read whole; a wrong
    // result is not.
    if (!parts) continue;
    ++taken;
    // Fails when the parts accept what the whole reader refused, and also guards the dereference
    // of whole in the next check.
    ASSERT_TRUE(whole.has_value()) << "read in parts at " << cut.front();
    ASSERT_EQ(*parts, *whole) << "cut at " << cut.front() << (cut.size() > 1 ? " and " + std::to_string(cut[1]) : "");
  }
  // Without this count, a splitter that gave up on every cut would pass all the comparisons above.
  EXPECT_EQ(taken > 0, GetParam().taken_somewhere) << taken << " of " << cuts.size() << " cuts read in parts";
}

INSTANTIATE_TEST_SUITE_P(PlainDocumentParts, PartsCases, ::testing::ValuesIn(kCases), testing::name_of_case<PartsCase>);

TEST(PlainDocumentPartsTest, ANestingDeeperThanTheReaderTakesIsNotReadInParts) {
  // 200 levels are the most the reader takes, so the limit is tried from both sides.
  for (const int levels : {199, 200, 201}) {
    std::string document;
    for (int i = 0; i < levels; ++i) document += "<a>";
    document += "21:04:0501002:37";
    for (int i = 0; i < levels; ++i) document += "</a>";
    const std::optional<ScannedDocument> whole = read_whole(document);
    EXPECT_EQ(whole.has_value(), levels <= 200);
    int taken = 0;
    // The depth has to be added up across parts. With 201 levels, a cut at byte 300 leaves 100
    // start tags in the first part and 101 in the second, neither too deep by itself.
    for (const std::uint64_t at : angle_positions(document)) {
      const std::optional<ScannedDocument> parts = read_split(document, {at});
      if (!parts) continue;
      ++taken;
      // Compares the optionals themselves, so parts that accept 201 levels fail here against the
      // empty whole.
      EXPECT_EQ(parts, whole) << levels << " levels, cut at " << at;
    }
    EXPECT_EQ(taken > 0, whole.has_value()) << levels << " levels";
  }
}

TEST(PlainDocumentPartsTest, SplitsAFileByItsSizeOnTheThreadsItIsGiven) {
  const testing::TempDir dir;
  const std::string document = "<?xml version=\"1.0\"?>\n<root>" + records(400) + "\n</root>\n";
  const FileByteSource source(dir.write("план.xml", document));
  ASSERT_EQ(source.known_size(), document.size());
  CadastralNumberSearch search;
  // The last argument is a size threshold: a quarter of the document allows a split on 3 threads,
  // while the full size, tried below, does not.
  const std::optional<ScannedDocument> parts = scan_plain_document_in_parts(source, 3, search, document.size() / 4);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts, read_whole(document));
  // Too small to split, or a single thread: the document is read whole instead.
  EXPECT_FALSE(scan_plain_document_in_parts(source, 3, search, document.size()));
  // The threshold is 1 byte here, so only the single thread can be the reason for refusing.
  EXPECT_FALSE(scan_plain_document_in_parts(source, 1, search, 1));
}

TEST(PlainDocumentPartsTest, MorePartsThanThreadsAreTakenInTurnWithTheSameOutcome) {
  const std::string sound = "<root>" + records(60) + "\n</root>";
  // Damaged near the end, so that only a late part finds out.
  std::string damaged = sound;
  // The replacement is as long as the original, 7 bytes, so every '<' keeps its place and both
  // documents are cut at the same offsets.
  damaged.replace(damaged.rfind("</note>"), 7, "</nope>");
  for (const auto& [name, document] : {std::pair{"sound", sound}, std::pair{"damaged", damaged}}) {
    std::vector<std::uint64_t> cuts;
    const std::vector<std::uint64_t> angles = angle_positions(document);
    // Sixty records of 8 tags and the root give 481 positions, hence 69 cuts and 70 parts, more
    // than even the 64 threads below. As 7 and 8 share no factor, the cuts fall on each kind of
    // tag in a record in turn.
    for (std::size_t i = 0; i < angles.size(); i += 7) cuts.push_back(angles[i]);
    for (const unsigned threads : {1u, 2u, 3u, 64u}) {
      const MemoryByteSource source(document);
      CadastralNumberSearch search;
      const std::optional<ScannedDocument> parts =
          scan_plain_document_split_at(source, cuts, search, kPlainDocumentBufferBytes, threads);
      // Stricter than the cases above: the sound document must really be read in parts, and the
      // damaged one given up, whatever the number of threads.
      EXPECT_EQ(parts, read_whole(document))
          << name << ", " << cuts.size() + 1 << " parts on " << threads << " threads";
    }
  }
}

TEST(PlainDocumentPartsTest, APartReadsTheOpenFileEvenWhenAnotherIsMovedOverItsName) {
  MORWICK_SKIP_ON_WINDOWS("Windows keeps an open file from being replaced");
  const testing::TempDir dir;
  const std::filesystem::path path = dir.write("план.xml", "<a>первый</a>");
  const FileByteSource source(path);
  // The rename gives the name to another file, while the first stays reachable through the handle
  // already open. A part that opened the path again would read "второй" and mix two documents.
  std::filesystem::rename(dir.write("other.xml", "<b>второй</b>"), path);
  const std::unique_ptr<ByteSource> part = source.open_at(3);
  std::string bytes(32, '\0');
  // The text after the offset takes 16 bytes, as each Cyrillic letter has two, so it fits the
  // buffer; resizing to the count drops the unused zeros.
  bytes.resize(part->read(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, "первый</a>");
}

TEST(PlainDocumentPartsTest, AFileOpenedAtAnOffsetReadsFromThere) {
  const testing::TempDir dir;
  const FileByteSource source(dir.write("a.xml", "0123456789"));
  const std::unique_ptr<ByteSource> part = source.open_at(7);
  ASSERT_TRUE(part);
  // Room for 8 bytes where only 3 remain after offset 7, so the count returned must be the short
  // one for the comparison to hold.
  std::string bytes(8, '\0');
  bytes.resize(part->read(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, "789");
}

}  // namespace
}  // namespace morwick
