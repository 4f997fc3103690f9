// One detached signature, parsed and waiting for its document: it names the digests of the
// document it needs, and checks them when they come, without the document's bytes.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "signatures/openssl_handles.hpp"
#include "signatures/signature_check.hpp"

namespace morwick {

class PendingSignature {
 public:
  // Parses a signature file's bytes. Never throws for what the bytes are: anything that is no
  // DER-encoded CMS SignedData whose signers' certificates and algorithms are known here ends
  // unreadable, and so does a signature over kMaxSignatureBytes, without being parsed.
  explicit PendingSignature(std::string_view bytes);

  // The digests of the document it needs, by OpenSSL's NID: one for each signer (the same
  // one may repeat); none when it is unreadable already.
  const std::vector<int>& digests_needed() const { return digests_; }

  // Checks it against the document. digest_of(nid) gives the digest of the document's bytes
  // by the algorithm nid, one of digests_needed(). With several signers, the worst of them.
  SignatureCheck check(const std::function<std::string_view(int nid)>& digest_of) const;

 private:
  CmsPtr cms_;
  std::vector<int> digests_;
  std::optional<SignatureCheck> known_;  // the outcome, when the bytes alone tell it
  SignatureCheck described_;             // the signer and date, for the outcome still to come
};

}  // namespace morwick
