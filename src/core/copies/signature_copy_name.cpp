/*
 * Derives signature names from a copy's name; a document with signatures is held to 255 - 4 = 251
 * bytes so theirs fit too.
 */
#include "copies/signature_copy_name.hpp"

#include "copies/fitting_copy_name.hpp"

namespace morwick {

std::string signature_copy_name(std::string_view copy_name, const SignatureForm& form) {
  return std::string(form.after_stem ? document_stem(copy_name) : copy_name) + form.suffix;
}

std::size_t copy_name_limit(const StoredDocument& document) {
  return document.signatures.empty() ? kFileNameLimit : kFileNameLimit - kMaxSignatureNameGrowth;
}

}  // namespace morwick
