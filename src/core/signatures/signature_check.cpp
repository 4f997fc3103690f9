/*
 * Picks the worst of several checks by the order of their verdicts, and turns a check into its
 * display text.
 */
#include "signatures/signature_check.hpp"

namespace morwick {

const SignatureCheck* worst_signature_check(std::span<const SignatureCheck> checks) {
  const SignatureCheck* worst = nullptr;
  for (const SignatureCheck& check : checks) {
    // Strict comparison keeps the first of equals: for valid, not_matching, not_matching the
    // second check is returned.
    if (worst == nullptr || worst->verdict < check.verdict) worst = &check;
  }
  return worst;
}

std::string_view signature_verdict_text(const SignatureCheck* check) {
  if (check == nullptr) return "нет";
  switch (check->verdict) {
    case SignatureVerdict::valid:
      return "действительна";
    case SignatureVerdict::not_matching:
      return "не соответствует документу";
    case SignatureVerdict::unreadable:
      break;
  }
  return "не читается";
}

}  // namespace morwick
