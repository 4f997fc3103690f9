#include "signatures/gost_algorithms.hpp"

// The engine interface is the only way OpenSSL 3.0 has to GOST keys (the GOST provider of
// this release gives digests and ciphers, not signatures).
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>

#include <cstdlib>
#include <string>

#include "platform/diagnostics.hpp"

namespace morwick {
namespace {

constexpr unsigned kGostMethods = ENGINE_METHOD_DIGESTS | ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS;

// The engine's shared object: MORWICK_GOST_ENGINE when set (tests of a build whose engine is
// elsewhere), otherwise gost.so (gost.dll) in OpenSSL's own engines folder.
std::string gost_engine_path() {
  if (const char* path = std::getenv("MORWICK_GOST_ENGINE"); path != nullptr && *path != '\0') return path;
#ifdef _WIN32
  return std::string(OpenSSL_version(OPENSSL_ENGINES_DIR)) + "/gost.dll";
#else
  return std::string(OPENSSL_info(OPENSSL_INFO_ENGINES_DIR)) + "/gost.so";
#endif
}

bool load_engine() {
  // Before any other use of OpenSSL here: its configuration file, which could load or
  // disable engines behind the program's back, is never read.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  if (dynamic == nullptr) return false;
  const std::string path = gost_engine_path();
  const bool loaded = ENGINE_ctrl_cmd_string(dynamic, "SO_PATH", path.c_str(), 0) == 1 &&
                      ENGINE_ctrl_cmd_string(dynamic, "ID", "gost", 0) == 1 &&
                      ENGINE_ctrl_cmd_string(dynamic, "LOAD", nullptr, 0) == 1 && ENGINE_init(dynamic) == 1;
  if (!loaded) {
    ENGINE_free(dynamic);
    return false;
  }
  // After LOAD the handle is the gost engine itself; it stays loaded for the process.
  const bool made_default = ENGINE_set_default(dynamic, kGostMethods) == 1;
  ENGINE_finish(dynamic);
  ENGINE_free(dynamic);
  return made_default;
}

}  // namespace

bool load_gost_algorithms() {
  static const bool loaded = [] {
    const bool ok = load_engine();
    ERR_clear_error();
    if (!ok)
      write_diagnostic("Не удалось загрузить алгоритмы ГОСТ (" + gost_engine_path() + "): подписи не проверяются");
    return ok;
  }();
  return loaded;
}

}  // namespace morwick
