// What the three rules find in well-formed documents. Many cases put a comment or a
// processing instruction inside a number: it ends an element's leading text but not a run
// of character data, so the result shows which rule found what.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "scan_document.hpp"
#include "support/case_name.hpp"
#include "text/cadastral_number.hpp"
#include "xml/number_collector.hpp"

namespace morwick {
namespace {

using testing::scan_document;

struct RuleCase {
  const char* name;
  std::string document;
  NumberSet numbers;

  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class NumberRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NumberRulesTest, FindsExactlyTheseNumbers) {
  EXPECT_EQ(scan_document(GetParam().document), GetParam().numbers) << GetParam().document;
}

const std::string N = "21:04:0501002:37";
const std::string N3 = "21:04:0501002:3";  // a number too, and a prefix of N

INSTANTIATE_TEST_SUITE_P(
    ElementText, NumberRulesTest,
    ::testing::Values(
        RuleCase{"white_space_around", "<r><cad_number>\n  21:04:0501002:37\u00A0\u3000\t</cad_number></r>", {N}},
        RuleCase{"cut_by_comment", "<r><cad_number>21:04:0501002:3<!-- -->7</cad_number></r>", {N3, N}},
        RuleCase{"cut_by_processing_instruction",
                 "<r><land_cad_number> 21:04:0501002:3<?pi x?>7</land_cad_number></r>",
                 {N3, N}},
        RuleCase{"cadastral_number", "<r><cadastral_number>21:04:0501002:3<!---->7</cadastral_number></r>", {N3, N}},
        RuleCase{"parcel_cad_number", "<r><parcel_cad_number>21:04:0501002:3<!---->7</parcel_cad_number></r>", {N3, N}},
        RuleCase{"other_name", "<r><quarter_cad_number>21:04:0501002:3<!---->7</quarter_cad_number></r>", {N}},
        RuleCase{"name_is_case_sensitive", "<r><Cad_Number>21:04:0501002:3<!---->7</Cad_Number></r>", {N}},
        RuleCase{"root_never_taken", "<cad_number>21:04:0501002:3<!---->7</cad_number>", {N}},
        RuleCase{"default_namespace", "<r xmlns='urn:x'><cad_number>21:04:0501002:3<!---->7</cad_number></r>", {N}},
        RuleCase{
            "prefixed_namespace", "<r xmlns:p='urn:x'><p:cad_number>21:04:0501002:3<!---->7</p:cad_number></r>", {N}},
        RuleCase{"namespace_undeclared_again",
                 "<r xmlns='urn:x'><cad_number xmlns=''>21:04:0501002:3<!---->7</cad_number></r>",
                 {N3, N}},
        RuleCase{"begins_with_comment", "<r><cad_number><!--c-->21:04:0501002:3<!---->7</cad_number></r>", {N}},
        RuleCase{"begins_with_child", "<r><cad_number><x/>21:04:0501002:3<!---->7</cad_number></r>", {N}},
        RuleCase{"text_before_child", "<r><cad_number>21:04:0501002:3<x/>7</cad_number></r>", {N3}},
        RuleCase{"nested_number_elements",
                 "<r><cad_number>21:04:0501002:3<cad_number>21:04:0501002:4<!---->5</cad_number>6</cad_number></r>",
                 {N3, "21:04:0501002:4", "21:04:0501002:45"}},
        RuleCase{
            "remark_after_number", "<r><cad_number>21:04:0501002:37 (ранее 21:04:0501002:3)</cad_number></r>", {N, N3}},
        RuleCase{"empty_element", "<r><cad_number/><cad_number>  </cad_number></r>", {}},
        RuleCase{"cdata_only", "<r><cad_number><![CDATA[ 21:04:0501002:37 ]]></cad_number></r>", {N}},
        RuleCase{
            "cdata_counts_as_text", "<r><cad_number><![CDATA[21:04:0501002:3]]><!---->7</cad_number></r>", {N3, N}},
        RuleCase{"entity_as_whole_content",
                 "<!DOCTYPE r [<!ENTITY n '21:04:0501002:37'>]><r><cad_number>&n;</cad_number></r>",
                 {N}},
        RuleCase{"entity_then_comment",
                 "<!DOCTYPE r [<!ENTITY n '21:04:0501002:3'>]><r><cad_number>&n;<!---->7</cad_number></r>",
                 {N3, N}},
        RuleCase{"nine_digit_block", "<r><cad_number>21:04:050100234:37</cad_number></r>", {}},
        RuleCase{"arabic_indic_digits_kept", "<r><cad_number>٢١:٠٤:٠٥٠١٠٠٢:٣٧</cad_number></r>", {"٢١:٠٤:٠٥٠١٠٠٢:٣٧"}}),
    testing::name_of_case<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    CharacterData, NumberRulesTest,
    ::testing::Values(
        // Numbers in neighbouring elements stay apart: a tag ends a run of character data.
        RuleCase{"neighbours", "<r><a>21:04:0501002:37</a><b>21:04:0501002:38</b></r>", {N, "21:04:0501002:38"}},
        RuleCase{"neighbour_number_elements",
                 "<r><cad_number>21:04:0501002:37</cad_number><cad_number>21:04:0501002:38</cad_number></r>",
                 {N, "21:04:0501002:38"}},
        RuleCase{"digit_before_in_other_element", "<r><a>1</a><b>21:04:0501002:37</b></r>", {N}},
        RuleCase{"digit_after_in_other_element", "<r><a>21:04:0501002:37</a><b>5</b></r>", {N}},
        RuleCase{"empty_element_between", "<r>21:04:0501002:3<br/>7</r>", {N3}},
        // Inside one run a match may start or end within a longer run of digits.
        RuleCase{"digits_around_in_one_run", "<r>121:04:0501002:375</r>", {"21:04:0501002:375"}},
        RuleCase{"run_goes_through_other_markup",
                 "<!DOCTYPE r [<!ENTITY seven '7'>]><r>21:<!--c-->04:<?pi x?>0501002<![CDATA[:3]]>&seven;</r>",
                 {N}},
        RuleCase{"entity_spans_runs", "<!DOCTYPE r [<!ENTITY n '<a>21:04:0501002:37</a><b>5</b>'>]><r>1&n;</r>", {N}},
        RuleCase{"entity_twice_in_one_run", "<!DOCTYPE r [<!ENTITY n '21:04:0501002:37'>]><r>&n; &n;</r>", {N}},
        RuleCase{"character_reference", "<r>21:04:0501002:3&#x37;</r>", {N}},
        RuleCase{"right_number_in_prose", "<r><note>право 21:04:0501002:37-21/040/2020-1 от 2020</note></r>", {N}},
        RuleCase{"comments_and_instructions_ignored", "<r><!-- 21:04:0501002:37 --><?pi 21:04:0501002:38?></r>", {}},
        RuleCase{"colons_without_numbers", "<r>Адрес: ул. Ленина, д. 1: 2:30</r>", {}},
        RuleCase{"unicode_digits_among_letters", "<r>жж٢١:٠٤:٠٥٠١٠٠٢:٣٧жж</r>", {"٢١:٠٤:٠٥٠١٠٠٢:٣٧"}},
        // The parser hands over long text in pieces; a number may straddle them.
        RuleCase{"long_run_of_letters_before", "<r>" + std::string(3000, 'x') + "ж" + N + "</r>", {N}},
        RuleCase{"long_run_of_cyrillic_before",
                 [] {
                   std::string text;
                   for (int i = 0; i < 1000; ++i) text += "ж";
                   return "<r>" + text + "21:04:0501002:37</r>";
                 }(),
                 {N}},
        RuleCase{
            "long_run_of_digits_before", "<r>" + std::string(3001, '1') + ":04:0501002:37</r>", {"11:04:0501002:37"}}),
    testing::name_of_case<RuleCase>);

INSTANTIATE_TEST_SUITE_P(
    Attributes, NumberRulesTest,
    ::testing::Values(
        RuleCase{"cadnum_with_spaces", "<r><p CadNum='  21:04:0501002:37  '/></r>", {N}},
        RuleCase{"decade", "<r><p decade='21:04:0501002:37'/></r>", {N}},
        RuleCase{"cyrillic_name", "<r><p КадастровыйНомер='21:04:0501002:37'/></r>", {N}},
        RuleCase{"namespace_uri_holds_cad", "<r xmlns:k='urn:x-cad:objects'><p k:number='21:04:0501002:37'/></r>", {N}},
        RuleCase{"namespace_uri_upper_case", "<r xmlns:k='urn:CAD'><p k:number='21:04:0501002:37'/></r>", {N}},
        RuleCase{"unprefixed_attribute_has_no_namespace", "<r xmlns='urn:cad'><p number='21:04:0501002:37'/></r>", {}},
        RuleCase{"name_without_keyword", "<r><p номер='21:04:0501002:37'/></r>", {}},
        RuleCase{"value_with_trailing_text", "<r><p CadastralNumber='21:04:0501002:37 (old)'/></r>", {}},
        RuleCase{"root_attribute", "<r CadastralNumber='21:04:0501002:37'/>", {N}},
        RuleCase{"normalized_value",
                 "<r><p CadNum='\n21:04:0501002:37\t' cad2='&#10;21:04:0501002:38&#160;'/></r>",
                 {N, "21:04:0501002:38"}},
        RuleCase{"entity_in_value", "<!DOCTYPE r [<!ENTITY n '21:04:0501002:37'>]><r><p CadNum='&n;'/></r>", {N}},
        RuleCase{
            "declared_default_not_taken", "<!DOCTYPE r [<!ATTLIST p CadNum CDATA '21:04:0501002:37'>]><r><p/></r>", {}},
        RuleCase{"unicode_digits_kept", "<r><p CadNum='٢١:٠٤:٠٥٠١٠٠٢:٣٧'/></r>", {"٢١:٠٤:٠٥٠١٠٠٢:٣٧"}}),
    testing::name_of_case<RuleCase>);

INSTANTIATE_TEST_SUITE_P(AllRules, NumberRulesTest,
                         ::testing::Values(RuleCase{"registry_extract",
                                                    R"(<?xml version="1.0" encoding="UTF-8"?>
<extract_about_property_land>
  <land_record>
    <object><common_data><type><code>002001001000</code></type>
      <cad_number>21:04:0501002:37</cad_number>
      <quarter_cad_number>21:04:0501002</quarter_cad_number></common_data></object>
    <cad_links><included_objects><included_object>
      <cad_number>21:04:0501002:112</cad_number></included_object></included_objects></cad_links>
    <right_records><right_record><right_data>
      <right_number>21:04:0501002:37-21/040/2020-1</right_number></right_data></right_record></right_records>
  </land_record>
  <Parcel CadastralNumber="21:04:0501002:40" Name="01"/>
</extract_about_property_land>
)",
                                                    {N, "21:04:0501002:112", "21:04:0501002:40"}}),
                         testing::name_of_case<RuleCase>);

// A run of character data longer than the reader's buffer and than what the rules hold at
// once (an embedded file, say): its numbers are found wherever they lie, as a search of the
// whole run in one piece finds them, on both reading paths.
struct LongRunCase {
  const char* name;
  std::string filler;  // repeated between the numbers
};

TEST(LongTextRunTest, NumbersAnywhereInARunLongerThanWhatIsHeldAreAllFound) {
  const std::vector<LongRunCase> cases = {
      {"Base64", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo+/"},
      {"CyrillicWords", "Участок земли "},
      {"DigitsAndColonsOnly", "0123456789:"},  // one stretch, nowhere to let go
  };
  // Each number once, so that one missed anywhere shows.
  const std::string blocks[] = {"21:04:0501002:", "2:1:123456:", "77:01:0001001:"};
  for (const LongRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    // Numbers 10 KB to 80 KB apart, so that they fall on every kind of place relative to the
    // reader's buffer and the pieces the parser hands over.
    for (std::size_t step = 0; text.size() < 2'600'000; ++step) {
      const std::size_t target = text.size() + 9'973 + (step * 7'919) % 70'001;
      while (text.size() < target) text += c.filler;
      text += blocks[step % std::size(blocks)] + std::to_string(step + 1);
    }
    NumberSet expected;
    CadastralNumberSearch search;
    search.for_each_match(text, [&](std::string_view number) { expected.emplace(number); });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testing::scan_document("<r>" + text + "</r>"), expected);
    // A colon written as a reference joins two pieces of one run, which a longer run follows.
    const std::string after = text.substr(0, text.find(blocks[0]));
    NumberSet with_reference;
    search.for_each_match(text + "21:04:0501002:4" + after,
                          [&](std::string_view number) { with_reference.emplace(number); });
    EXPECT_EQ(testing::scan_document("<r>" + text + "21&#x3A;04:0501002:4" + after + "</r>"), with_reference);
  }
}

// Pieces of one long run as a parser hands them over: a number that ends a piece, just before
// the byte where the held text is let go, or split across two pieces, is found all the same.
TEST(LongTextRunTest, NumbersAtTheEdgesOfPiecesOfALongRunAreFound) {
  // Digits hold no number and give no place to let go at: the run stays long.
  const std::string digits(70'000, '5');
  const std::vector<std::vector<std::string>> runs = {
      {digits, "/21:04:0501002:37/", "tail"},
      {digits, "/21:04:0501002:37", "/tail"},
      {digits, "/21:04:05", "01002:37/more"},
      {digits, "/21:04:0501002:", "37" + std::string(70'000, 'y')},
  };
  for (const std::vector<std::string>& pieces : runs) {
    CadastralNumberSearch search;
    CadastralNumberCollector collector(search);
    collector.start_element("r", false);
    for (const std::string& piece : pieces) collector.character_data(piece);
    collector.end_element();
    EXPECT_EQ(collector.take_numbers(), NumberSet{"21:04:0501002:37"}) << pieces[1];
  }
}

// The leading text of a number element, long with white space: its number is taken all the
// same. A comment ends the leading text but not the run, so the two rules give two numbers.
TEST(LongTextRunTest, NumberElementsLongLeadingTextIsJudgedByItsContent) {
  const std::string ideographic_spaces = [] {
    std::string spaces;
    for (int i = 0; i < 25'000; ++i) spaces += "\u3000";
    return spaces;
  }();
  for (const std::string& space : {std::string(70'000, ' '), ideographic_spaces}) {
    EXPECT_EQ(testing::scan_document("<r><cad_number>" + space + "21:04:0501002:3<!-- -->7</cad_number></r>"),
              (NumberSet{"21:04:0501002:3", "21:04:0501002:37"}));
    EXPECT_EQ(testing::scan_document("<r><cad_number>\n21:04:0501002:3" + space + "<!-- -->7</cad_number></r>"),
              (NumberSet{"21:04:0501002:3"}));
    EXPECT_EQ(testing::scan_document("<r><cad_number>" + std::string(70'000, 'Q') + "21:04:0501002:3<!-- -->7" + space +
                                     "</cad_number></r>"),
              (NumberSet{"21:04:0501002:37"}));  // the run's number only
  }
}

}  // namespace
}  // namespace morwick
