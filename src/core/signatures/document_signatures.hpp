// The signatures of one document and the digests they need, taken from the document's bytes as
// they are read.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "signatures/openssl_handles.hpp"
#include "signatures/pending_signature.hpp"
#include "signatures/signature_check.hpp"

namespace morwick {

class DocumentSignatures {
 public:
  // The signatures' bytes, in the order their checks are returned. Used by one thread at a time.
  explicit DocumentSignatures(const std::vector<std::string>& signature_bytes);

  // Whether any signature needs the document's bytes (one that is unreadable does not).
  bool needs_document() const { return !digests_.empty(); }

  // The next bytes of the document, in order.
  void add(const char* bytes, std::size_t size);
  // The document is read again from its first byte: what was added is forgotten.
  void restart();

  // The check of each signature, in order, over the bytes added since the start.
  std::vector<SignatureCheck> finish() {
    finish_digests();
    return checks();
  }
  // The same in two steps: the digests of the bytes added since the start, and then, perhaps
  // on another thread, the checks against them (the costly part: the signers' keys).
  void finish_digests();
  std::vector<SignatureCheck> checks() const;

 private:
  struct Digest {
    int nid = 0;
    DigestContextPtr context;
    std::string value;  // once finished
  };

  std::vector<PendingSignature> signatures_;
  std::vector<Digest> digests_;  // one for each algorithm the signatures need
  bool failed_ = false;          // a digest could not be taken: no signature is checked
};

}  // namespace morwick
