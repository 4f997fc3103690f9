#include "signatures/pending_signature.hpp"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <ctime>
#include <string>

#include "signatures/gost_algorithms.hpp"

namespace morwick {
namespace {

// The UTF-8 text of the first entry nid of name; empty when it has none.
std::string name_entry(const X509_NAME* name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return {};
  std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

// The organisation that the signer's certificate names, or its common name.
std::string signer_of(X509* certificate) {
  if (certificate == nullptr) return {};
  const X509_NAME* subject = X509_get_subject_name(certificate);
  std::string organisation = name_entry(subject, NID_organizationName);
  return organisation.empty() ? name_entry(subject, NID_commonName) : organisation;
}

// The UTC date of the signingTime attribute, when it carries a readable one.
std::optional<SigningDate> signing_date_of(CMS_SignerInfo* signer) {
  const int index = CMS_signed_get_attr_by_NID(signer, NID_pkcs9_signingTime, -1);
  if (index < 0) return std::nullopt;
  const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(signer, index), 0);
  if (value == nullptr || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) {
    return std::nullopt;
  }
  std::tm time{};
  if (ASN1_TIME_to_tm(value->value.utctime, &time) != 1) return std::nullopt;
  return SigningDate{time.tm_year + 1900, time.tm_mon + 1, time.tm_mday};
}

const EVP_MD* digest_of_signer(CMS_SignerInfo* signer) {
  X509_ALGOR* digest = nullptr;
  CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digest, nullptr);
  return digest == nullptr ? nullptr : EVP_get_digestbyobj(digest->algorithm);
}

bool same_bytes(const ASN1_OCTET_STRING* value, std::string_view bytes) {
  return value != nullptr && static_cast<std::size_t>(ASN1_STRING_length(value)) == bytes.size() &&
         std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), bytes.size()) == bytes;
}

// Whether one signer's signature is over a document of this digest.
bool signer_verifies(CMS_SignerInfo* signer, const EVP_MD* digest, std::string_view document_digest) {
  if (CMS_signed_get_attr_count(signer) >= 0) {
    // The signature covers the signed attributes, which hold the document's digest.
    const auto* message_digest = static_cast<const ASN1_OCTET_STRING*>(
        CMS_signed_get0_data_by_OBJ(signer, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
    return same_bytes(message_digest, document_digest) && CMS_SignerInfo_verify(signer) == 1;
  }
  // Without signed attributes the signature is over the document's digest itself.
  EVP_PKEY* key = nullptr;
  CMS_SignerInfo_get0_algs(signer, &key, nullptr, nullptr, nullptr);
  const KeyContextPtr context(EVP_PKEY_CTX_new(key, nullptr));
  const ASN1_OCTET_STRING* signature = CMS_SignerInfo_get0_signature(signer);
  return context && signature != nullptr && EVP_PKEY_verify_init(context.get()) == 1 &&
         EVP_PKEY_CTX_set_signature_md(context.get(), digest) == 1 &&
         EVP_PKEY_verify(context.get(), ASN1_STRING_get0_data(signature),
                         static_cast<std::size_t>(ASN1_STRING_length(signature)),
                         reinterpret_cast<const unsigned char*>(document_digest.data()), document_digest.size()) == 1;
}

}  // namespace

PendingSignature::PendingSignature(std::string_view bytes) : known_(SignatureCheck{}) {
  if (bytes.empty() || bytes.size() > kMaxSignatureBytes || !load_gost_algorithms()) return;
  const auto* der = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* end = der;
  cms_.reset(d2i_CMS_ContentInfo(nullptr, &end, static_cast<long>(bytes.size())));
  // Whatever failed left its reason in this thread's queue of errors; nobody reads it.
  ERR_clear_error();
  if (!cms_ || end != der + bytes.size() || OBJ_obj2nid(CMS_get0_type(cms_.get())) != NID_pkcs7_signed) return;
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms_.get());
  const int count = sk_CMS_SignerInfo_num(signers);
  // Each signer is given its certificate from those the signature carries.
  const bool certificates_found = count > 0 && CMS_set1_signers_certs(cms_.get(), nullptr, 0) >= 0;
  ERR_clear_error();
  if (!certificates_found) return;
  std::vector<int> digests;
  for (int i = 0; i < count; ++i) {
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, i);
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    CMS_SignerInfo_get0_algs(signer, &key, &certificate, nullptr, nullptr);
    const EVP_MD* digest = digest_of_signer(signer);
    if (key == nullptr || certificate == nullptr || digest == nullptr) return;
    // Signed attributes always carry the document's digest: without it they are damaged.
    if (CMS_signed_get_attr_count(signer) >= 0 && CMS_signed_get_attr_by_NID(signer, NID_pkcs9_messageDigest, -1) < 0) {
      return;
    }
    if (i == 0) described_ = {SignatureVerdict::valid, signer_of(certificate), signing_date_of(signer)};
    digests.push_back(EVP_MD_get_type(digest));
  }
  ERR_clear_error();
  digests_ = std::move(digests);
  known_.reset();
}

SignatureCheck PendingSignature::check(const std::function<std::string_view(int nid)>& digest_of) const {
  if (known_) return *known_;
  SignatureCheck check = described_;
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms_.get());
  for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
    CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, i);
    if (!signer_verifies(signer, digest_of_signer(signer), digest_of(digests_[static_cast<std::size_t>(i)]))) {
      check.verdict = SignatureVerdict::not_matching;
    }
  }
  ERR_clear_error();
  return check;
}

}  // namespace morwick
