#include "signatures/gost_algorithms.hpp"

// The engine interface is the only way OpenSSL 3.0 has to GOST keys (the GOST provider of
// this release gives digests and ciphers, not signatures).
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/crypto.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/diagnostics.hpp"
#include "signatures/openssl_handles.hpp"

#ifdef MORWICK_GOST_ENGINE_STATIC
// The engine's own entry point where it is linked into the program (Windows: a static
// libcrypto cannot load an engine's DLL).
extern "C" void ENGINE_load_gost(void);
#endif

namespace morwick {
namespace {

constexpr unsigned kGostMethods = ENGINE_METHOD_DIGESTS | ENGINE_METHOD_PKEY_METHS | ENGINE_METHOD_PKEY_ASN1_METHS;

#ifdef MORWICK_GOST_ENGINE_STATIC
std::string gost_engine_path() { return "libgost.a"; }

// The engine linked into the program, added to OpenSSL's list under its id.
ENGINE* gost_engine() {
  ENGINE_load_gost();
  return ENGINE_by_id("gost");
}
#else
// The engine's shared object: MORWICK_GOST_ENGINE when set (an engine elsewhere than the
// system's), otherwise gost.so in OpenSSL's own engines folder.
std::string gost_engine_path() {
  if (const char* path = std::getenv("MORWICK_GOST_ENGINE"); path != nullptr && *path != '\0') return path;
  return std::string(OPENSSL_info(OPENSSL_INFO_ENGINES_DIR)) + "/gost.so";
}

// The engine loaded from its file by path, through OpenSSL's dynamic engine.
ENGINE* gost_engine() {
  ENGINE* dynamic = ENGINE_by_id("dynamic");
  if (dynamic == nullptr) return nullptr;
  const std::string path = gost_engine_path();
  if (ENGINE_ctrl_cmd_string(dynamic, "SO_PATH", path.c_str(), 0) != 1 ||
      ENGINE_ctrl_cmd_string(dynamic, "ID", "gost", 0) != 1 ||
      ENGINE_ctrl_cmd_string(dynamic, "LOAD", nullptr, 0) != 1) {
    ENGINE_free(dynamic);
    return nullptr;
  }
  // After LOAD the handle is the gost engine itself.
  return dynamic;
}
#endif

// The engine makes each curve's group the first time a key of it is read, and keeps it, with no
// lock: two threads reading keys of one curve at once would each make it, and one of the two
// would be lost. Every curve it knows is made here, once, before any thread reads a key.
void make_curves(int key_type, std::initializer_list<int> parameter_sets) {
  for (const int parameter_set : parameter_sets) {
    const KeyContextPtr context(EVP_PKEY_CTX_new_id(key_type, nullptr));
    EVP_PKEY* parameters = nullptr;
    if (context && EVP_PKEY_paramgen_init(context.get()) == 1 &&
        EVP_PKEY_CTX_ctrl_str(context.get(), "paramset", OBJ_nid2sn(parameter_set)) > 0) {
      EVP_PKEY_paramgen(context.get(), &parameters);
    }
    EVP_PKEY_free(parameters);
  }
}

void make_every_curve() {
  make_curves(NID_id_GostR3410_2012_256,
              {NID_id_GostR3410_2001_TestParamSet, NID_id_GostR3410_2001_CryptoPro_A_ParamSet,
               NID_id_GostR3410_2001_CryptoPro_B_ParamSet, NID_id_GostR3410_2001_CryptoPro_C_ParamSet,
               NID_id_GostR3410_2001_CryptoPro_XchA_ParamSet, NID_id_GostR3410_2001_CryptoPro_XchB_ParamSet,
               NID_id_tc26_gost_3410_2012_256_paramSetA});
  make_curves(NID_id_GostR3410_2012_512,
              {NID_id_tc26_gost_3410_2012_512_paramSetTest, NID_id_tc26_gost_3410_2012_512_paramSetA,
               NID_id_tc26_gost_3410_2012_512_paramSetB, NID_id_tc26_gost_3410_2012_512_paramSetC});
}

bool load_engine() {
  // Before any other use of OpenSSL here: its configuration file, which could load or
  // disable engines behind the program's back, is never read.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  ENGINE* gost = gost_engine();
  if (gost == nullptr) return false;
  if (ENGINE_init(gost) != 1) {
    ENGINE_free(gost);
    return false;
  }
  // Its default methods hold references of their own: it stays loaded for the process.
  const bool made_default = ENGINE_set_default(gost, kGostMethods) == 1;
  ENGINE_finish(gost);
  ENGINE_free(gost);
  if (made_default) make_every_curve();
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
