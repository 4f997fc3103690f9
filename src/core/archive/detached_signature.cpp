#include "detached_signature.hpp"

#include <array>

namespace morwick {
namespace {

constexpr std::string_view kDocumentExtension = ".xml";
constexpr std::array<std::string_view, 3> kAppendedSuffixes = {".sig", ".sgn", ".p7s"};
constexpr std::string_view kStemSuffix = "_xml.sig";

std::string_view stem_of(std::string_view name) {
  return name.size() >= kDocumentExtension.size() ? name.substr(0, name.size() - kDocumentExtension.size()) : name;
}

}  // namespace

std::vector<std::pair<std::string, SignatureForm>> signature_names(std::string_view document_name) {
  std::vector<std::pair<std::string, SignatureForm>> names;
  for (const std::string_view suffix : kAppendedSuffixes) {
    names.emplace_back(std::string(document_name) + std::string(suffix), SignatureForm{std::string(suffix), false});
  }
  names.emplace_back(std::string(stem_of(document_name)) + std::string(kStemSuffix),
                     SignatureForm{std::string(kStemSuffix), true});
  return names;
}

std::string signature_copy_name(std::string_view copy_name, const SignatureForm& form) {
  return std::string(form.after_stem ? stem_of(copy_name) : copy_name) + form.suffix;
}

}  // namespace morwick
