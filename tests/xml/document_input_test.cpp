// How the scanner takes its input: character encodings, documents it must refuse, external
// resources it must never read, and very large or very deep documents.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/utf8_path.hpp"
#include "scan_document.hpp"
#include "support/case_name.hpp"
#include "support/temp_dir.hpp"
#include "support/trickling_source.hpp"

namespace morwick {
namespace {

using testing::deep_nesting;
using testing::scan_document;
using testing::TricklingSource;

// The number that most fixtures hold, including the ones deep_nesting builds.
const std::string N = "21:04:0501002:37";

// Re-encodes UTF-8 text with iconv (the test's own fixtures; the scanner uses libxml2's).
std::string encode(const std::string& utf8, const char* encoding) {
  iconv_t converter = iconv_open(encoding, "UTF-8");
  // iconv_open reports failure as -1 cast to its handle type, not as a null pointer.
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv converter");
  // Four output bytes for each input byte, plus eight, is more than the encodings used here need,
  // so a single iconv call is enough and no loop has to grow the buffer. The widest growth is
  // ASCII to UTF-16, one byte to two.
  std::string out(utf8.size() * 4 + 8, '\0');
  // iconv's signature wants a non-const input pointer, hence the cast. The call moves both
  // pointers forward and lowers both counts as it goes.
  char* in_pointer = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_pointer = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  // Closed before the result is looked at, so the converter is also released when the next line
  // throws.
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("text cannot be encoded");
  // out_left is the room iconv did not use. For "<r>" in UTF-16LE the buffer has 3 * 4 + 8 = 20
  // bytes, 6 are written, 14 are left, and the string is cut to 6.
  out.resize(out.size() - out_left);
  return out;
}

struct EncodingCase {
  const char* name;
  const char* iconv_name;  // the encoding of the bytes ("UTF-16LE" writes no byte-order mark)
  // Kept as UTF-8 and encoded together with the text: U+FEFF comes out as FF FE in UTF-16LE and as
  // FE FF in UTF-16BE.
  std::string byte_order_mark;
  std::string declaration;

  friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }
};

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// The attribute name is Cyrillic: it qualifies only when the document was decoded right.
TEST_P(EncodingTest, DecodesTheDocument) {
  const EncodingCase& c = GetParam();
  const std::string text = c.declaration +
                           "<Участок КадастровыйНомер=\"21:04:0501002:38\">"
                           "<Примечание>Кадастровый номер: 21:04:0501002:37; ё</Примечание></Участок>";
  const std::string bytes = encode(c.byte_order_mark, c.iconv_name) + encode(text, c.iconv_name);
  EXPECT_EQ(scan_document(bytes), (NumberSet{N, "21:04:0501002:38"}));
}

// A declaration of "UTF-16" names no byte order, so in those cases the mark alone tells
// little-endian from big-endian. In utf16le_with_bom_undeclared the mark is the only hint of the
// encoding at all.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodingTest,
    ::testing::Values(
        EncodingCase{"utf8", "UTF-8", "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        EncodingCase{"utf8_undeclared", "UTF-8", "", ""},
        EncodingCase{"utf8_with_bom", "UTF-8", "\uFEFF", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        EncodingCase{"utf8_with_bom_undeclared", "UTF-8", "\uFEFF", ""},
        EncodingCase{"utf16le_with_bom", "UTF-16LE", "\uFEFF", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        EncodingCase{"utf16be_with_bom", "UTF-16BE", "\uFEFF", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        EncodingCase{"utf16le_with_bom_undeclared", "UTF-16LE", "\uFEFF", ""},
        EncodingCase{"windows1251", "WINDOWS-1251", "", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"},
        EncodingCase{"windows1251_other_spelling", "WINDOWS-1251", "",
                     "<?xml version='1.0' encoding='CP1251' standalone='yes'?>"}),
    testing::name_of_case<EncodingCase>);

// libxml2 misreads the XML declaration when a read returns less than it asked for.
TEST(DocumentInputTest, ShortReadsFromTheSourceGiveTheSameNumbers) {
  const std::string body = "<Участок КадастровыйНомер=\"21:04:0501002:38\">Номер 21:04:0501002:37</Участок>";
  const std::string documents[] = {
      encode("<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + body, "WINDOWS-1251"),
      encode("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16LE"),
      "\xEF\xBB\xBF" + body,
  };
  for (const std::string& bytes : documents) {
    for (const XmlScanPath path : {XmlScanPath::plain_first, XmlScanPath::libxml2_only}) {
      // Pieces of 1, 3 and 7 bytes are odd in size, so their ends fall inside two-byte UTF-16
      // units as well as inside the byte-order mark and the declaration.
      for (std::size_t piece : {1, 3, 7, 64}) {
        // Source and search are new for each run, so neither a read position nor earlier findings
        // carry over to the next path or piece size.
        TricklingSource source(bytes, piece);
        CadastralNumberSearch search;
        EXPECT_EQ(scan_cadastral_numbers(source, search, path), (NumberSet{N, "21:04:0501002:38"}))
            << "piece " << piece;
      }
    }
  }
}

struct BadDocumentCase {
  const char* name;
  std::string document;
  const char* message_part;  // a part of libxml2's description, or "" for any

  friend void PrintTo(const BadDocumentCase& c, std::ostream* os) { *os << c.name; }
};

class BadDocumentTest : public ::testing::TestWithParam<BadDocumentCase> {};

TEST_P(BadDocumentTest, FailsWithTheParsersDescription) {
  // A plain try block, because the message has to be examined as well as the type. An exception of
  // another type is not caught here and fails the test through GoogleTest.
  try {
    const NumberSet numbers = scan_document(GetParam().document);
    FAIL() << "no failure; numbers found: " << numbers.size();
  } catch (const XmlScanError& failure) {
    const std::string message = failure.what();
    EXPECT_FALSE(message.empty());
    // libxml2 ends its own messages with a line feed, so this holds only if the description was
    // reduced to a single line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // An empty message_part is found at position 0, so such cases ask only for some one-line
    // message.
    EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
  }
}

// In windows-1251 the word starts with the bytes D3 F7. Read as UTF-8, D3 opens a two-byte
// character and F7 cannot continue it, so the declared encoding breaks at the first letter.
std::string windows1251_declared_utf8() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + encode("Участок 21:04:0501002:37", "WINDOWS-1251") + "</r>";
}

// Each level refers ten times to the one below, so &lol9; stands for 10^9 copies of "lol", about 3
// GB of text from less than 1 kB of document.
std::string billion_laughs() {
  std::string document = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int level = 1; level <= 9; ++level) {
    document += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) document += "&lol" + std::to_string(level - 1) + ";";
    document += "\">";
  }
  return document + "]><lolz>&lol9;</lolz>";
}

// One entity of 100 kB referenced 20,000 times: 2 GB of text from 160 kB of document.
std::string quadratic_blowup() {
  std::string references;
  for (int i = 0; i < 20000; ++i) references += "&a;";
  // Unlike billion_laughs, the entity refers to no other, so a limit on how deeply entities nest
  // would not stop this document; the total volume of expanded text has to.
  return "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>" + references + "</r>";
}

// The binary case passes its length of 8 because it contains NUL bytes, at which a string built
// from the bare pointer would end. Both truncated cases leave the root open, and that must be an
// error even where no number was begun.
INSTANTIATE_TEST_SUITE_P(
    Documents, BadDocumentTest,
    ::testing::Values(
        BadDocumentCase{"empty", "", "Document is empty"}, BadDocumentCase{"only_white_space", " \n\t", ""},
        BadDocumentCase{"not_xml", "Кадастровый номер 21:04:0501002:37", "Start tag expected"},
        BadDocumentCase{"binary", std::string("PK\x03\x04\x00\x00\xff\xfe", 8), ""},
        BadDocumentCase{"wrong_nesting", "<r><a><b>21:04:0501002:37</a></b></r>", "mismatch"},
        BadDocumentCase{"two_roots", "<a>21:04:0501002:37</a><b/>", "Extra content"},
        BadDocumentCase{"duplicate_attribute", "<r a='1' a='2'/>", "redefined"},
        BadDocumentCase{"undeclared_prefix", "<r><p:cad_number>21:04:0501002:37</p:cad_number></r>", "prefix"},
        BadDocumentCase{"namespace_name_not_a_uri", "<r xmlns:cad='21:04:0501002:37'/>", "not a valid URI"},
        BadDocumentCase{"undeclared_entity", "<r>&n;</r>", "not defined"},
        BadDocumentCase{"truncated", "<r><cad_number>21:04:0501", ""},
        BadDocumentCase{"truncated_after_root_start", "<?xml version=\"1.0\"?>\n<r>", ""},
        BadDocumentCase{"unsupported_encoding",
                        "<?xml version=\"1.0\" encoding=\"x-no-such-charset\"?><r>21:04:0501002:37</r>",
                        "Unsupported encoding"},
        BadDocumentCase{"lying_encoding", windows1251_declared_utf8(), "UTF-8"},
        BadDocumentCase{
            "utf16_declared_windows1251",
            encode("\uFEFF<?xml version=\"1.0\" encoding=\"windows-1251\"?><r>21:04:0501002:37</r>", "UTF-16LE"), ""},
        BadDocumentCase{"billion_laughs", billion_laughs(), ""},
        BadDocumentCase{"quadratic_blowup", quadratic_blowup(), "entity expansion"},
        BadDocumentCase{"ten_thousand_levels", deep_nesting(10000), "depth"}),
    testing::name_of_case<BadDocumentCase>);

// Pairs with ten_thousand_levels, which must fail: the depth limit has to lie somewhere from 200
// up to below 10,000.
TEST(DocumentInputTest, NestingWithinTheParsersLimitIsRead) {
  EXPECT_EQ(scan_document(deep_nesting(200)), NumberSet{N});
}

// Far past the 10 MB that libxml2 allows a text node by default, so size alone must not refuse the
// document. With the number at the very end, a text that was cut short would lose it.
TEST(DocumentInputTest, FiftyMegabyteTextNodeWithTheNumberAtItsEnd) {
  std::string document = "<r><note>";
  document.append(50 * 1024 * 1024, 'x');
  document += " 21:04:0501002:37</note></r>";
  EXPECT_EQ(scan_document(std::move(document)), NumberSet{N});
}

// Reads some bytes, then fails the way a disk or an archive can. It can start again, so
// the plain-document reader meets the failure first and libxml2 meets it again.
class FailingSource : public ByteSource {
 public:
  bool rewindable() const override { return true; }
  void rewind() override { served_ = false; }
  // The first call hands out the start of a document, at most size bytes of it, and later calls
  // throw until rewind() clears served_. What did not fit is never delivered: with a size of 10,
  // ten bytes come and then the failure.
  std::size_t read(char* buffer, std::size_t size) override {
    if (served_) throw std::runtime_error("Input/output error");
    served_ = true;
    // Holds a complete number element, so the scan may already have found a number when the read
    // fails; it must still report the failure and not return that partial result.
    const std::string start = "<r><cad_number>21:04:0501002:37</cad_number>";
    const std::size_t count = std::min(size, start.size());
    start.copy(buffer, count);
    return count;
  }

 private:
  bool served_ = false;
};

TEST(DocumentInputTest, ReadFailureGivesTheSourcesDescription) {
  for (const XmlScanPath path : {XmlScanPath::plain_first, XmlScanPath::libxml2_only}) {
    FailingSource source;
    CadastralNumberSearch search;
    try {
      scan_cadastral_numbers(source, search, path);
      // ADD_FAILURE records the failure without leaving the test, so the second path is still
      // tried.
      ADD_FAILURE() << "no failure";
    } catch (const XmlScanError& failure) {
      // The source throws a std::runtime_error, yet the caller must see an XmlScanError with
      // exactly the same text, whichever reader met the failure last.
      EXPECT_STREQ(failure.what(), "Input/output error");
    }
  }
}

// The broken document contains a number before its root is left open, and the good one contains a
// different number. The result must be exactly the second, so anything kept in the search from the
// failed scan would show up as an extra member.
TEST(DocumentInputTest, SearchIsReusableAfterAFailure) {
  CadastralNumberSearch search;
  MemoryByteSource broken("<r>21:04:0501002:37");
  EXPECT_THROW(scan_cadastral_numbers(broken, search), XmlScanError);
  MemoryByteSource good("<r>21:04:0501002:38</r>");
  EXPECT_EQ(scan_cadastral_numbers(good, search), NumberSet{"21:04:0501002:38"});
}

// Every way a document can point at a local file; the file holds a number and a marker,
// and neither may ever come back: the document fails or the reference gives no text.
struct ReferenceCase {
  const char* name;
  std::string document;  // URL and DTD stand for the file's URLs

  friend void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }
};

class ExternalResourceTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ExternalResourceTest, NeverReadsTheFile) {
  morwick::testing::TempDir dir;
  // Leaves two traces: the number would appear in the result set if the file were scanned, and the
  // marker would appear in an error message that quotes the content.
  const std::string secret = "21:04:0501002:99 secret-marker";
  const std::string url = "file://" + path_to_utf8(dir.write("secret.txt", secret));
  // The DTD carries the same secret as the value of entity s, so the cases that load it and then
  // use &s; would bring out both traces.
  dir.write("secret.dtd", "<!ENTITY s \"" + secret + "\">");
  const std::string dtd_url = "file://" + path_to_utf8(dir.path() / "secret.dtd");

  std::string document = GetParam().document;
  // The placeholders are upper-case words found nowhere else in the cases' markup; "<!DOCTYPE",
  // for one, does not contain "DTD".
  for (const auto& [placeholder, value] :
       {std::pair{std::string("URL"), url}, std::pair{std::string("DTD"), dtd_url}}) {
    for (std::size_t at = document.find(placeholder); at != std::string::npos; at = document.find(placeholder)) {
      document.replace(at, placeholder.size(), value);
    }
  }
  try {
    const NumberSet numbers = scan_document(document);
    EXPECT_EQ(numbers.count("21:04:0501002:99"), 0u);
  } catch (const XmlScanError& failure) {
    EXPECT_EQ(std::string(failure.what()).find("secret-marker"), std::string::npos) << failure.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    References, ExternalResourceTest,
    ::testing::Values(
        ReferenceCase{"entity_in_text", "<!DOCTYPE r [<!ENTITY x SYSTEM \"URL\">]><r>&x;</r>"},
        ReferenceCase{"entity_in_number_element",
                      "<!DOCTYPE r [<!ENTITY x SYSTEM \"URL\">]><r><cad_number>&x;</cad_number></r>"},
        ReferenceCase{"public_entity", "<!DOCTYPE r [<!ENTITY x PUBLIC \"-//X//Secret//EN\" \"URL\">]><r>&x;</r>"},
        ReferenceCase{"entity_in_attribute", "<!DOCTYPE r [<!ENTITY x SYSTEM \"URL\">]><r CadNum=\"&x;\"/>"},
        ReferenceCase{"parameter_entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"DTD\"> %p;]><r>&s;</r>"},
        ReferenceCase{"external_dtd", "<!DOCTYPE r SYSTEM \"DTD\"><r>&s;</r>"},
        ReferenceCase{"public_dtd", "<!DOCTYPE r PUBLIC \"-//X//Secret//EN\" \"DTD\"><r/>"},
        ReferenceCase{"xinclude",
                      "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"URL\" parse=\"text\"/></r>"}),
    testing::name_of_case<ReferenceCase>);

// Stricter than NeverReadsTheFile, which also accepts a scan that succeeds without the number: a
// reference in the text must make the whole document fail, not silently leave a gap.
TEST(ExternalResourceTest, ReferencedExternalEntityFailsTheDocument) {
  morwick::testing::TempDir dir;
  const std::string url = "file://" + path_to_utf8(dir.write("secret.txt", "21:04:0501002:99"));
  EXPECT_THROW(scan_document("<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + "\">]><r>&x;</r>"), XmlScanError);
}

// The counterpart: a declaration that nothing refers to must neither fail the document nor hide
// the number in its text.
TEST(ExternalResourceTest, DeclaredButUnusedExternalEntityIsHarmless) {
  EXPECT_EQ(scan_document("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>21:04:0501002:37</r>"),
            NumberSet{N});
}

}  // namespace
}  // namespace morwick
