// What checking one detached signature against its document gave.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morwick {

// A signature file larger than this is no real one (a registry's is a few kilobytes): it is
// not parsed at all.
inline constexpr std::size_t kMaxSignatureBytes = 1024 * 1024;

// In the order of how bad they are: the worst of several is the greatest.
enum class SignatureVerdict {
  valid,         // well-formed, its signer's key verifies it, over the document's exact bytes
  unreadable,    // not a CMS signature, damaged, cut short, an algorithm that cannot be checked, too large
  not_matching,  // well-formed, but it does not verify over these bytes
};

// A calendar date in UTC.
struct SigningDate {
  int year = 0;
  int month = 0;
  int day = 0;

  friend bool operator==(const SigningDate&, const SigningDate&) = default;
};

struct SignatureCheck {
  SignatureVerdict verdict = SignatureVerdict::unreadable;
  std::string signer;                    // the signer certificate's organisation, or its common name
  std::optional<SigningDate> signed_on;  // its signingTime, when it carries one
};

// The worst of checks (the first of equally bad ones); null when there are none.
const SignatureCheck* worst_signature_check(std::span<const SignatureCheck> checks);

// The register's text of a verdict: «действительна», «не соответствует документу»,
// «не читается»; «нет» for a document without a signature (null).
std::string_view signature_verdict_text(const SignatureCheck* check);

}  // namespace morwick
