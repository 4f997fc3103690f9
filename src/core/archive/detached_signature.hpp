// Detached electronic signatures that travel with a document: a file (or member) beside
// it named like the document plus ".sig", ".sgn" or ".p7s" ("report.xml.sig"), or like
// its stem plus "_xml.sig" ("report_xml.sig").
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

// How every signature's name ends, in lower case ("_xml.sig" ends in ".sig").
inline constexpr std::array<std::string_view, 3> kSignatureNameEndings = {".sig", ".sgn", ".p7s"};

struct SignatureForm {
  std::string suffix;       // ".sig", ".sgn", ".p7s" or "_xml.sig"
  bool after_stem = false;  // the suffix replaces the document's ".xml" instead of following it

  friend bool operator==(const SignatureForm&, const SignatureForm&) = default;
};

// The document's name without its ".xml" (of any letter case).
std::string_view document_stem(std::string_view name);

// The names a signature of the document named document_name (ending in ".xml" in any
// letter case) may have, each with its form, in a fixed order.
std::vector<std::pair<std::string, SignatureForm>> signature_names(std::string_view document_name);

// The letter cases of each name of signature_names that a case-sensitive file system is
// searched for: as signature_names gives it, and with its suffix in capitals
// ("REPORT.XML.SIG" beside "REPORT.XML").
std::vector<std::pair<std::string, SignatureForm>> signature_names_in_both_cases(std::string_view document_name);

// form with its suffix in the letter case of found_name, a name that ends in the suffix in
// any letter case: the copy keeps the signature's own spelling.
SignatureForm signature_form_as_found(std::string_view found_name, const SignatureForm& form);

}  // namespace morwick
