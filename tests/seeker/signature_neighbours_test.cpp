#include "seeker/signature_neighbours.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morwick {
namespace {

struct NeighbourCase {
  std::vector<std::string> listed;
  std::string probed;
  bool may_hold;
};

// A name is ruled out only where no file system's folding could find a listed entry by it:
// ASCII matches itself in either letter case, one for one; a non-ASCII character may stand
// for anything, nothing included.
TEST(SignatureNeighbours, RulesOutOnlyWhatNoFoldingCouldFind) {
  const std::vector<NeighbourCase> cases = {
      // ASCII names: the same name in any letter case.
      {{"a.xml.sig"}, "a.xml.sig", true},
      {{"a.xml.sig"}, "a.xml.SIG", true},
      {{"A.XML.Sig"}, "a.xml.sig", true},
      {{"a.xml.sig"}, "a.xml.sgn", false},
      {{"a.xml.sig"}, "b.xml.sig", false},
      {{"a.xml.sig"}, "xa.xml.sig", false},
      {{"xa.xml.sig"}, "a.xml.sig", false},
      {{"a_xml.sig", "b.xml.p7s"}, "a_XML.SIG", true},
      {{"a_xml.sig", "b.xml.p7s"}, "b.xml.P7S", true},
      {{}, "a.xml.sig", false},
      // A non-ASCII character may fold to ASCII ("ſ" to "s") or to nothing (an ignorable one).
      {{"ſ.xml.sig"}, "s.xml.sig", true},
      {{"\u200Ba.xml.sig"}, "a.xml.sig", true},
      {{"\u200Bxa.xml.sig"}, "a.xml.sig", false},
      {{"s.xml.sig"}, "ſ.xml.sig", true},
      {{"a.xml.sig"}, "\u200Bxa.xml.sig", false},
      // Non-ASCII names: their ASCII endings must agree as far as the shorter reaches.
      {{"Выписка_1.xml.sig"}, "Выписка_1.xml.sig", true},
      {{"Выписка_1.xml.sig"}, "Выписка_1.XML.SIG", true},
      {{"Выписка_1.xml.sig"}, "Выписка_2.xml.sig", false},
      {{"Выписка_1.xml.sig"}, "Выписка_1.xml.sgn", false},
      {{"Выписка_1.xml.sig"}, "акт_Выписка_1.xml.sig", true},
      {{"Выписка_1.xml.sig"}, "1.xml.sig", false},
      {{"Выписка.xml.sig"}, "report.xml.sig", true},
      {{"report.xml.sig"}, "Выписка.xml.sig", true},
      {{"report.xml.sig"}, "Выписка.xml.sgn", false},
      {{"xreport.xml.sig"}, "Выписка_report.xml.sig", false},
      {{"Выписка_report.xml.sig"}, "Вreport.xml.sig", true},
      // A name too long to be ruled out cheaply is looked up.
      {{"a.xml.sig"}, std::string(2000, 'b') + ".xml.sig", true},
      // The ending of a name may itself end in a non-ASCII character.
      {{"a.xml.si\u0301x"}, "a.xml.sig", false},
      {{"a.xml.sig\u0301"}, "a.xml.sig", true},
  };
  for (const NeighbourCase& c : cases) {
    std::string listed;
    for (const std::string& name : c.listed) listed += "'" + name + "' ";
    EXPECT_EQ(SignatureNeighbours(c.listed).may_hold(c.probed), c.may_hold)
        << "listed: " << listed << "probed: '" << c.probed << "'";
  }
}

TEST(SignatureNeighbours, KeepsOnlyNamesThatMayEndLikeASignature) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.xml.sig", true},      {"A.XML.SGN", true},    {"a.xml.P7s", true}, {"a_xml.sig", true},
      {".sig", true},           {"a.xml", false},       {"a.pdf", false},    {"sig", false},
      {"a.xml.sig.bak", false}, {"выписка.sig", true},  {"a.siж", true},     {"ж", true},
      {"a.xml.s\u0301", true},  {"выписка.pdf", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(SignatureNeighbours::may_be_signature(name), expected) << "name: '" << name << "'";
  }
}

}  // namespace
}  // namespace morwick
