// The plain-document reader: which documents it takes itself, which it leaves whole to
// libxml2, and that what it takes gives libxml2's numbers wherever its buffer cuts them.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "scan_document.hpp"
#include "support/case_name.hpp"
#include "support/trickling_source.hpp"
#include "xml/plain_document_scanner.hpp"

namespace morwick {
namespace {

using testing::deep_nesting;
using testing::scan_document;

std::optional<NumberSet> read_plain(const std::string& bytes, std::size_t buffer_bytes = kPlainDocumentBufferBytes) {
  MemoryByteSource source(bytes);
  CadastralNumberSearch search;
  std::optional<ScannedDocument> document = scan_plain_document(source, search, buffer_bytes);
  if (!document) return std::nullopt;
  return std::move(document->numbers);
}

const std::string N = "21:04:0501002:37";

// A registry extract with every construct the reader handles.
const std::string kPlainExtract =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
    "<!-- выписка --><?xml-stylesheet href=\"a.xsl\"?>\r\n"
    "<extract xmlns:Simple1=\"urn://x-artefacts-rosreestr-ru/commons/simple-types/1.0\" "
    "xmlns=\"urn://x-artefacts-rosreestr-ru/outgoing/kpt/10.0.1\" Simple1:CadNum=' 21:04:0501002:40 '>\r\n"
    "  <land CadastralNumber=\"&#50;1:04:0501002:41\" note=\"a &lt; b &amp;&quot;\">Участок "
    "21:04:0501002:37<cad_number>21:04:0501002:38</cad_number></land>\r\n"
    "  <q xmlns=\"\"><cad_number>\t21:04:0501002:39\u00A0</cad_number><![CDATA[<21:04:0501002:42>]]>"
    "<a>1</a><b>21:04:0501002:43</b>]&#x3A;</q>\r\n"
    "</extract>\r\n<!-- конец -->\r\n";

// An older extract in windows-1251: Cyrillic text and values ("Участок №5 — «21:04:0501002:37»",
// "кв.21:04:0501002:38" in an attribute), the code page's three-byte characters among them.
const std::string kWindows1251Extract =
    "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
    "<\x21-- \xE2\xFB\xEF\xE8\xF1\xEA\xE0 -->\r\n"
    "<extract><land CadastralNumber=\"\xEA\xE2.21:04:0501002:38\" cad='21:04:0501002:39'>"
    "\xD3\xF7\xE0\xF1\xF2\xEE\xEA \xB9"
    "5 \x97 \xAB"
    "21:04:0501002:37\xBB \x99\x85\x88"
    "<cad_number>21:04:0501002:40</cad_number></land></extract>\r\n";

TEST(PlainDocumentTest, TakesAWindows1251ExtractAndFindsLibxml2sNumbers) {
  const std::optional<NumberSet> numbers = read_plain(kWindows1251Extract);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(*numbers, scan_document(kWindows1251Extract));
  EXPECT_EQ(*numbers, (NumberSet{N, "21:04:0501002:39", "21:04:0501002:40"}));
}

// A long windows-1251 document passes through the conversion in many reads of its bytes.
TEST(PlainDocumentTest, ALongWindows1251DocumentGivesLibxml2sNumbers) {
  std::string document = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<extract>";
  for (int i = 1; i <= 6000; ++i) {
    const std::string n = std::to_string(i);
    document += "<land><note>\xD3\xF7\xE0\xF1\xF2\xEE\xEA \xB9" + n + " \x97 \xAB" + "21:04:0501002:" + n +
                "\xBB</note></land>\r\n";
  }
  document += "</extract>\r\n";
  ASSERT_GT(document.size(), 300'000u);
  const std::optional<NumberSet> numbers = read_plain(document);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(*numbers, scan_document(document));
  EXPECT_EQ(numbers->size(), 6000u);
}

TEST(PlainDocumentTest, TakesAPlainExtractAndFindsLibxml2sNumbers) {
  const std::optional<NumberSet> numbers = read_plain(kPlainExtract);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(*numbers, scan_document(kPlainExtract));
  EXPECT_EQ(*numbers, (NumberSet{N, "21:04:0501002:38", "21:04:0501002:39", "21:04:0501002:40", "21:04:0501002:41",
                                 "21:04:0501002:42", "21:04:0501002:43"}));
}

// Every buffer size cuts the document somewhere else: text, references, tags and
// comments split across reads. A buffer too small for a construct gives the document up.
// A windows-1251 document is cut after it is converted, through its multi-byte characters.
TEST(PlainDocumentTest, EveryCutGivesTheSameNumbersOrGivesTheDocumentUp) {
  for (const std::string* document : {&kPlainExtract, &kWindows1251Extract}) {
    const NumberSet expected = scan_document(*document);
    for (std::size_t buffer_bytes = 8; buffer_bytes <= document->size() * 2; ++buffer_bytes) {
      const std::optional<NumberSet> numbers = read_plain(*document, buffer_bytes);
      if (numbers) {
        EXPECT_EQ(*numbers, expected) << "buffer " << buffer_bytes << " in " << document->substr(0, 60);
      }
      if (buffer_bytes >= 300) {
        EXPECT_TRUE(numbers.has_value()) << "buffer " << buffer_bytes << " in " << document->substr(0, 60);
      }
    }
  }
}

TEST(PlainDocumentTest, ReadsThatStopShortGiveTheSameNumbers) {
  for (const std::string* document : {&kPlainExtract, &kWindows1251Extract}) {
    for (const std::size_t piece : {1, 2, 5, 64}) {
      testing::TricklingSource source(*document, piece);
      CadastralNumberSearch search;
      const std::optional<ScannedDocument> read = scan_plain_document(source, search);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->numbers, scan_document(*document)) << "piece " << piece << " in " << document->substr(0, 60);
    }
  }
}

// Past the budget for distinct names, the reader compares each name with a few recent
// ones held in small slots; names of any length, up to the largest a slot could claim to
// hold, are read as libxml2 reads them.
TEST(PlainDocumentTest, NamesOfAnyLengthPastTheNameBudgetGiveLibxml2sNumbers) {
  std::string many_names;
  for (int i = 0; i < 16'000; ++i) many_names += "<a/>";
  for (const std::size_t length : {std::size_t{30}, std::size_t{31}, std::size_t{65'535}, std::size_t{65'536}}) {
    SCOPED_TRACE("a namespace name of " + std::to_string(length) + " bytes");
    const std::string uri = "http://x/" + std::string(length - 9, 'a');
    const std::string document = "<r>" + many_names + "<b xmlns:p='" + uri + "'/>" + N + "</r>";
    EXPECT_EQ(scan_document(document), (NumberSet{N}));
    EXPECT_TRUE(read_plain(document).has_value());
  }
}

struct GivenUpCase {
  const char* name;
  std::string document;

  friend void PrintTo(const GivenUpCase& c, std::ostream* os) { *os << c.name; }
};

class GivenUpTest : public ::testing::TestWithParam<GivenUpCase> {};

// The reader leaves the document to libxml2, and the scan still gives libxml2's outcome.
TEST_P(GivenUpTest, LeavesTheDocumentToLibxml2) {
  const std::string& document = GetParam().document;
  EXPECT_FALSE(read_plain(document).has_value());
  try {
    scan_document(document);
  } catch (const XmlScanError&) {
    // Failing is libxml2's answer for some of them; scan_document checked both paths agree.
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, GivenUpTest,
    ::testing::Values(
        GivenUpCase{"doctype", "<!DOCTYPE r [<!ENTITY n '21:04:0501002:37'>]><r>&n;</r>"},
        GivenUpCase{"windows1251_undefined_byte",
                    "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>\x98 21:04:0501002:37</r>"},
        GivenUpCase{"windows1251_after_a_byte_order_mark",
                    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>21:04:0501002:37</r>"},
        GivenUpCase{"windows1251_other_spelling", "<?xml version=\"1.0\" encoding=\"cp1251\"?><r>21:04:0501002:37</r>"},
        GivenUpCase{"koi8r", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><r>21:04:0501002:37</r>"},
        GivenUpCase{"utf16", std::string("\xFF\xFE<\0r\0/\0>\0", 10)},
        GivenUpCase{"xml_1_1", "<?xml version=\"1.1\"?><r>21:04:0501002:37</r>"},
        GivenUpCase{"unknown_entity", "<r>&n;</r>"},
        GivenUpCase{"cyrillic_element_name", "<Участок>21:04:0501002:37</Участок>"},
        GivenUpCase{"cyrillic_attribute_name", "<r КадастровыйНомер='21:04:0501002:37'/>"},
        GivenUpCase{"reserved_prefix", "<r xml:lang='ru'>21:04:0501002:37</r>"},
        GivenUpCase{"same_local_name_twice", "<r xmlns:a='urn:a' xmlns:b='urn:a' a:cad='1' b:cad='2'/>"},
        GivenUpCase{"namespace_name_with_port_word", "<r xmlns:a='http://host:cad/'/>"},
        GivenUpCase{"namespace_name_not_a_uri", "<r xmlns:cad='21:04:0501002:37'/>"},
        GivenUpCase{"deeper_than_200", deep_nesting(201)},
        GivenUpCase{"wrong_nesting", "<r><a>21:04:0501002:37</r></a>"},
        GivenUpCase{"cdata_end_in_text", "<r>21:04:0501002:37]]></r>"},
        GivenUpCase{"double_hyphen_in_comment", "<r><!-- a -- b -->21:04:0501002:37</r>"},
        GivenUpCase{"control_character", "<r>\x01 21:04:0501002:37</r>"},
        GivenUpCase{"invalid_utf8", "<r>\xD0 21:04:0501002:37</r>"},
        GivenUpCase{"truncated", "<r><cad_number>21:04:0501"},
        GivenUpCase{"second_root", "<r>21:04:0501002:37</r><r/>"},
        GivenUpCase{"text_after_root", "<r>21:04:0501002:37</r>x"},
        GivenUpCase{"no_space_between_attributes", "<r a='1'b='2'>21:04:0501002:37</r>"},
        GivenUpCase{"less_than_in_attribute", "<r a='<'>21:04:0501002:37</r>"},
        GivenUpCase{"processing_instruction_named_xml", "<r><?xml version='1.0'?>21:04:0501002:37</r>"},
        GivenUpCase{"question_mark_after_target", "<?x?y ?><r>21:04:0501002:37</r>"},
        GivenUpCase{"comment_longer_than_the_buffer",
                    "<r><!--" + std::string(kPlainDocumentBufferBytes, 'x') + "-->21:04:0501002:37</r>"},
        GivenUpCase{"empty", ""}),
    testing::name_of_case<GivenUpCase>);

}  // namespace
}  // namespace morwick
