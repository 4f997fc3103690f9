/*
 * Works out which names a document's signature may have and, once one is found, how it is spelled.
 * signature_names makes the candidates, signature_names_in_both_cases doubles them from its
 * result, and signature_form_as_found takes the suffix back from a real name. Each name travels
 * with its form, whose suffix is what the name ends in.
 */
#include "archive/detached_signature.hpp"

#include <array>
#include <cctype>

namespace morwick {
namespace {

constexpr std::string_view kDocumentExtension = ".xml";
constexpr std::string_view kStemSuffix = "_xml.sig";

}  // namespace

std::string_view document_stem(std::string_view name) {
  // Cuts four bytes without looking at them, so "report.XML" gives "report"; a name shorter than
  // that is returned whole, as the subtraction would wrap around.
  return name.size() >= kDocumentExtension.size() ? name.substr(0, name.size() - kDocumentExtension.size()) : name;
}

std::vector<std::pair<std::string, SignatureForm>> signature_names(std::string_view document_name) {
  std::vector<std::pair<std::string, SignatureForm>> names;
  for (const std::string_view suffix : kSignatureNameEndings) {
    names.emplace_back(std::string(document_name) + std::string(suffix), SignatureForm{std::string(suffix), false});
  }
  names.emplace_back(std::string(document_stem(document_name)) + std::string(kStemSuffix),
                     SignatureForm{std::string(kStemSuffix), true});
  return names;
}

std::vector<std::pair<std::string, SignatureForm>> signature_names_in_both_cases(std::string_view document_name) {
  std::vector<std::pair<std::string, SignatureForm>> names;
  for (auto& [name, form] : signature_names(document_name)) {
    std::string upper_suffix = form.suffix;
    for (char& c : upper_suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string upper_name = name.substr(0, name.size() - form.suffix.size()) + upper_suffix;
    SignatureForm upper_form{std::move(upper_suffix), form.after_stem};
    // Moved last: the lines above still read name and form.
    names.emplace_back(std::move(name), std::move(form));
    names.emplace_back(std::move(upper_name), std::move(upper_form));
  }
  return names;
}

SignatureForm signature_form_as_found(std::string_view found_name, const SignatureForm& form) {
  // Keeps the subtraction below from wrapping around.
  if (found_name.size() < form.suffix.size()) return form;
  return {std::string(found_name.substr(found_name.size() - form.suffix.size())), form.after_stem};
}

}  // namespace morwick
