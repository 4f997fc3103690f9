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

// One way a signature's name is made from its document's: a suffix after the whole name,
// or after the name's stem.
struct SignatureSuffix {
  std::string_view suffix;  // in lower case
  bool after_stem = false;
};

// Every suffix, in the order signature_names gives them.
inline constexpr std::array<SignatureSuffix, 4> kSignatureSuffixes = {
    {{".sig", false}, {".sgn", false}, {".p7s", false}, {"_xml.sig", true}}};

// The document's name without its ".xml" (of any letter case).
std::string_view document_stem(std::string_view name);

// Writes into name the name the signature with suffix of the document named document_name
// has, the suffix in capitals where upper. The string's room is kept: a caller looking up
// many names reuses one string.
void write_signature_name(std::string_view document_name, SignatureSuffix suffix, bool upper, std::string& name);

// The names a signature of the document named document_name (ending in ".xml" in any
// letter case) may have, each with its form, in a fixed order.
std::vector<std::pair<std::string, SignatureForm>> signature_names(std::string_view document_name);

// form with its suffix in the letter case of found_name, a name that ends in the suffix in
// any letter case: the copy keeps the signature's own spelling.
SignatureForm signature_form_as_found(std::string_view found_name, const SignatureForm& form);

}  // namespace morwick
