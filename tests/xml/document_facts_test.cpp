// A document's kind, date and registry number, read in the same pass as its numbers, on both
// reading paths (scan_document fails a test where they differ).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/case_name.hpp"
#include "support/scan_outcome.hpp"
#include "xml/document_facts.hpp"
#include "xml/scan_document.hpp"

namespace morwick {
namespace {

// All three expectations are compared for every case, so an empty kind, an empty number or an
// absent date is a claim as well: nothing may be reported, even where similar text stands
// elsewhere in the document.
struct FactsCase {
  std::string name;
  std::string document;
  std::string kind;  // empty: not known
  std::optional<DocumentDate> date;
  std::string number;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the short case name
// instead of a dump of the struct.
void PrintTo(const FactsCase& c, std::ostream* out) { *out << c.name; }

// Spliced under several root elements to show that the kind changes with the root while date and
// number stay the same. It has to be defined above kCases, which copies it during dynamic
// initialization, and that runs in order of definition within a file.
const std::string kNewRequisites =
    "<details_statement><group_top_requisites><organ_registr_rights>Управление</organ_registr_rights>"
    "<date_formation>2023-07-27</date_formation><registration_number>КУВИ-001/2023-169870564</registration_number>"
    "</group_top_requisites></details_statement>";

// The older layout keeps date and number in CertificationDoc, directly under the root. Cases place
// it after other content too, so a reader cannot stop looking early.
const std::string kOldCertification =
    "<CertificationDoc><Organization>ФГБУ</Organization><Date>2017-07-10</Date><Number>99/2017/22503527</Number>"
    "</CertificationDoc>";

// Several cases carry decoys: date_created 2001-01-01, the attribute DateCreated 2005-05-05 and
// Date_Upload 2013-11-01 must all lose to the certified date. Date and number are settled
// separately: of two certifications the first gives 2016-01-02 and, having no Number, leaves "2"
// to come from the second. Likewise 2017-02-29 yields no date, as 2017 is no leap year, but its
// number 7 is kept. Region_Cadastr gets a kind only when Cadastral_Blocks is present. In the split
// date, "2017-", "02", the reference for a hyphen and "01" join to 2017-02-01.
const FactsCase kCases[] = {
    {"new_land_extract",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><extract_about_property_land>" + kNewRequisites +
         "<land_record><object><common_data><cad_number>21:04:0501002:37</cad_number></common_data></object>"
         "<params><date_created>2001-01-01</date_created></params></land_record></extract_about_property_land>",
     "Выписка из ЕГРН об объекте недвижимости (земельный участок)", DocumentDate{2023, 7, 27},
     "КУВИ-001/2023-169870564"},
    {"base_params_under_construction",
     "<extract_base_params_under_construction>" + kNewRequisites + "</extract_base_params_under_construction>",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (объект незавершённого "
     "строительства)",
     DocumentDate{2023, 7, 27}, "КУВИ-001/2023-169870564"},
    {"new_plan_of_territory_date_with_time_and_zone",
     "<extract_cadastral_plan_territory><details_statement><group_top_requisites>"
     "<date_formation>2021-03-04T10:11:12+03:00</date_formation></group_top_requisites></details_statement>"
     "</extract_cadastral_plan_territory>",
     "Кадастровый план территории", DocumentDate{2021, 3, 4}, ""},
    {"transfer_of_rights", "<extract_transfer_rights_object>" + kNewRequisites + "</extract_transfer_rights_object>",
     "Выписка из ЕГРН о переходе прав", DocumentDate{2023, 7, 27}, "КУВИ-001/2023-169870564"},
    {"boundary", "<extract_about_boundary>" + kNewRequisites + "</extract_about_boundary>", "Выписка из ЕГРН о границе",
     DocumentDate{2023, 7, 27}, "КУВИ-001/2023-169870564"},
    {"zone", "<extract_about_zone>" + kNewRequisites + "</extract_about_zone>", "Выписка из ЕГРН о зоне",
     DocumentDate{2023, 7, 27}, "КУВИ-001/2023-169870564"},
    {"old_land_extract_in_a_default_namespace",
     "<KVZU xmlns=\"urn://x-artefacts-rosreestr-ru/outgoing/kvzu/7.0.1\"><Parcels><Parcel CadastralNumber="
     "\"21:04:0501002:37\" DateCreated=\"2005-05-05\"/></Parcels>" +
         kOldCertification + "</KVZU>",
     "Кадастровая выписка о земельном участке", DocumentDate{2017, 7, 10}, "99/2017/22503527"},
    {"old_land_passport_with_prefixes",
     "<k:KPZU xmlns:k=\"urn://x-artefacts-rosreestr-ru/outgoing/kpzu/6.0.1\"><k:CertificationDoc>"
     "<k:Date>2015-02-03</k:Date><k:Number> 21/15-1 </k:Number></k:CertificationDoc></k:KPZU>",
     "Кадастровый паспорт земельного участка", DocumentDate{2015, 2, 3}, "21/15-1"},
    {"old_building_extract", "<KVOKS>" + kOldCertification + "</KVOKS>",
     "Кадастровая выписка об объекте капитального строительства", DocumentDate{2017, 7, 10}, "99/2017/22503527"},
    {"old_building_passport", "<KPOKS>" + kOldCertification + "</KPOKS>",
     "Кадастровый паспорт объекта капитального строительства", DocumentDate{2017, 7, 10}, "99/2017/22503527"},
    {"old_plan_of_territory_certified_at_the_end",
     "<KPT><CadastralBlocks><CadastralBlock CadastralNumber=\"21:04:0501002\"><Parcels><Parcel><Date>2001-01-01"
     "</Date><Number>1</Number></Parcel></Parcels></CadastralBlock></CadastralBlocks>" +
         kOldCertification + "</KPT>",
     "Кадастровый план территории", DocumentDate{2017, 7, 10}, "99/2017/22503527"},
    {"region_cadastr_plan",
     "<Region_Cadastr><eDocument><Sender Date_Upload=\"2013-11-01\"/></eDocument><Package><Certification_Doc>"
     "<Date>2013-10-29</Date><Number>26/501/13-488436</Number></Certification_Doc><Cadastral_Blocks>"
     "<Cadastral_Block CadastralNumber=\"26:11:020109\"/></Cadastral_Blocks></Package></Region_Cadastr>",
     "Кадастровый план территории", DocumentDate{2013, 10, 29}, "26/501/13-488436"},
    {"region_cadastr_without_blocks",
     "<Region_Cadastr><Package><Certification_Doc><Date>2013-10-29</Date></Certification_Doc></Package>"
     "</Region_Cadastr>",
     "", DocumentDate{2013, 10, 29}, ""},
    {"boundary_plan_is_not_known", "<MP><CertificationDoc><Date>2019-01-01</Date></CertificationDoc></MP>", "",
     std::nullopt, ""},
    {"the_first_of_two_certifications_counts",
     "<KPT><CertificationDoc><Date>2016-01-02</Date></CertificationDoc><CertificationDoc><Date>2017-01-02</Date>"
     "<Number>2</Number></CertificationDoc></KPT>",
     "Кадастровый план территории", DocumentDate{2016, 1, 2}, "2"},
    {"an_impossible_date_is_none",
     "<KVZU><CertificationDoc><Date>2017-02-29</Date><Number>7</Number></CertificationDoc></KVZU>",
     "Кадастровая выписка о земельном участке", std::nullopt, "7"},
    {"a_date_in_a_child_is_not_the_date",
     "<KVZU><CertificationDoc><Date><b>2017-02-01</b></Date></CertificationDoc></KVZU>",
     "Кадастровая выписка о земельном участке", std::nullopt, ""},
    {"the_date_in_a_deeper_place_is_not_the_date",
     "<KVZU><Parcels><CertificationDoc><Date>2017-02-01</Date></CertificationDoc></Parcels></KVZU>",
     "Кадастровая выписка о земельном участке", std::nullopt, ""},
    {"a_date_split_by_a_comment_and_a_reference",
     "<KVZU><CertificationDoc><Date>2017-<!-- x -->02&#x2D;01</Date></CertificationDoc></KVZU>",
     "Кадастровая выписка о земельном участке", DocumentDate{2017, 2, 1}, ""},
};

class FactsCases : public ::testing::TestWithParam<FactsCase> {};

TEST_P(FactsCases, AreReadWithTheNumbers) {
  const FactsCase& c = GetParam();
  // Called only for its check, so the result is dropped. Once both paths are known to agree,
  // looking at the facts of one of them is enough.
  testing::scan_document(c.document);  // both paths agree, facts included
  const testing::ScanOutcome outcome = testing::scan_outcome(c.document, XmlScanPath::plain_first);
  // A value here means the document was read, not that it holds cadastral numbers; most cases have
  // none. Without this stop, a failed scan could be mistaken for a document whose facts are
  // rightly empty.
  ASSERT_TRUE(outcome.numbers.has_value()) << outcome.error;
  EXPECT_EQ(outcome.facts.kind, c.kind);
  EXPECT_EQ(outcome.facts.date, c.date);
  EXPECT_EQ(outcome.facts.number, c.number);
}

// GoogleTest wants parameter names that are unique and made of ASCII letters, digits and
// underscores, so a new case should be named accordingly.
INSTANTIATE_TEST_SUITE_P(DocumentFacts, FactsCases, ::testing::ValuesIn(kCases), testing::name_of_case<FactsCase>);

TEST(DocumentFactsTest, DatesAreTakenWithATimeOrAZoneAndNothingElse) {
  // The parentheses around the braced date are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(parse_document_date("2023-07-27"), (DocumentDate{2023, 7, 27}));
  // Covers three things at once: white space on both sides, a zone straight after the day, and 29
  // February accepted because 2024 is a leap year.
  EXPECT_EQ(parse_document_date(" 2024-02-29+03:00 "), (DocumentDate{2024, 2, 29}));
  EXPECT_EQ(parse_document_date("2023-07-27Z"), (DocumentDate{2023, 7, 27}));
  // Each text breaks one rule: nothing at all, a one-digit month, day first with dots, month 13,
  // month 0, a stray letter after the day. The last begins with a full-width 2, a digit in Unicode
  // but not in ASCII.
  for (const char* text : {"", "2023-7-27", "27.07.2023", "2023-13-01", "2023-00-10", "2023-07-27x", "２023-07-27"}) {
    EXPECT_EQ(parse_document_date(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace morwick
