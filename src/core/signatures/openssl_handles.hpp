// Owners for the OpenSSL handles of the signature check, so that no path out of it leaks one.
#pragma once

#include <memory>

#include <openssl/cms.h>
#include <openssl/evp.h>

namespace morwick {

struct CmsFreer {
  void operator()(CMS_ContentInfo* cms) const { CMS_ContentInfo_free(cms); }
};
struct DigestContextFreer {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFreer {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFreer>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, DigestContextFreer>;
using KeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, KeyContextFreer>;

}  // namespace morwick
