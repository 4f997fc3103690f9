/*
 * Runs one digest for each distinct algorithm over a document's bytes, then checks the parsed
 * signatures against the results. The constructor collects the algorithms and starts the digests;
 * add() feeds them, finish_digests() closes them and checks() reads their values. They share one
 * failure flag, which stops further digesting until restart() clears it.
 */
#include "signatures/document_signatures.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <string_view>

namespace morwick {

DocumentSignatures::DocumentSignatures(const std::vector<std::string>& signature_bytes) {
  signatures_.reserve(signature_bytes.size());
  for (const std::string& bytes : signature_bytes) {
    const PendingSignature& signature = signatures_.emplace_back(bytes);
    for (const int nid : signature.digests_needed()) {
      // Signers that name the same algorithm share one context, so the bytes pass through it once.
      if (std::none_of(digests_.begin(), digests_.end(), [nid](const Digest& digest) { return digest.nid == nid; })) {
        digests_.push_back({nid, DigestContextPtr(EVP_MD_CTX_new()), {}});
      }
    }
  }
  restart();
}

void DocumentSignatures::add(const char* bytes, std::size_t size) {
  if (failed_ || size == 0) return;
  for (Digest& digest : digests_) failed_ = failed_ || EVP_DigestUpdate(digest.context.get(), bytes, size) != 1;
}

void DocumentSignatures::restart() {
  failed_ = false;
  for (Digest& digest : digests_) {
    // The engine's digest, which OpenSSL's own fetching does not find, is the one the
    // signature named.
    const EVP_MD* algorithm = EVP_get_digestbynid(digest.nid);
    // The chain stops at the first failure, so a null context or algorithm never reaches the init
    // call.
    failed_ = failed_ || !digest.context || algorithm == nullptr ||
              EVP_DigestInit_ex(digest.context.get(), algorithm, nullptr) != 1;
  }
  ERR_clear_error();
}

void DocumentSignatures::finish_digests() {
  for (Digest& digest : digests_) {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Finalising ends the context: restart() must come before more bytes. Once failed_ is set this
    // is skipped, size stays 0 and the value is empty.
    failed_ = failed_ || EVP_DigestFinal_ex(digest.context.get(), value, &size) != 1;
    digest.value.assign(reinterpret_cast<const char*>(value), size);
  }
  ERR_clear_error();
}

std::vector<SignatureCheck> DocumentSignatures::checks() const {
  const auto digest_of = [this](int nid) -> std::string_view {
    for (const Digest& digest : digests_) {
      if (digest.nid == nid) return digest.value;
    }
    return {};
  };
  std::vector<SignatureCheck> checks;
  checks.reserve(signatures_.size());
  for (const PendingSignature& signature : signatures_) {
    // A signature that needs no digests already holds its outcome, so a digest failure does not
    // affect it.
    if (failed_ && !signature.digests_needed().empty()) {
      checks.push_back(SignatureCheck{});  // unreadable: its algorithm could not be used here
    } else {
      checks.push_back(signature.check(digest_of));
    }
  }
  return checks;
}

}  // namespace morwick
