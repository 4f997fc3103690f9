/*
 * Builds the names a document's signature may have, and takes a suffix back from a name that was
 * found. Suffixes follow either the whole name or its stem, as their after_stem flag says.
 */
#include "archive/detached_signature.hpp"

#include <array>
#include <cctype>

namespace morwick {
namespace {

constexpr std::string_view kDocumentExtension = ".xml";

}  // namespace

std::string_view document_stem(std::string_view name) {
  // Cuts by length alone, which fits ".xml" in any letter case; a name under four bytes comes back
  // whole.
  return name.size() >= kDocumentExtension.size() ? name.substr(0, name.size() - kDocumentExtension.size()) : name;
}

void write_signature_name(std::string_view document_name, SignatureSuffix suffix, bool upper, std::string& name) {
  name.assign(suffix.after_stem ? document_stem(document_name) : document_name);
  const std::size_t suffix_start = name.size();
  name.append(suffix.suffix);
  if (!upper) return;
  // Only the suffix is raised: "report.xml" with "_xml.sig" gives "report_XML.SIG".
  for (std::size_t i = suffix_start; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
}

std::vector<std::pair<std::string, SignatureForm>> signature_names(std::string_view document_name) {
  std::vector<std::pair<std::string, SignatureForm>> names;
  for (const SignatureSuffix suffix : kSignatureSuffixes) {
    std::string name;
    write_signature_name(document_name, suffix, false, name);
    names.emplace_back(std::move(name), SignatureForm{std::string(suffix.suffix), suffix.after_stem});
  }
  return names;
}

SignatureForm signature_form_as_found(std::string_view found_name, const SignatureForm& form) {
  if (found_name.size() < form.suffix.size()) return form;
  // The length of form's suffix picks the tail: "report_XML.sig" with "_xml.sig" yields
  // "_XML.sig".
  return {std::string(found_name.substr(found_name.size() - form.suffix.size())), form.after_stem};
}

}  // namespace morwick
