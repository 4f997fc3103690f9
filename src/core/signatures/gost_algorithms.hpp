// The GOST algorithms of Russian signatures (GOST R 34.10-2001 and 34.10-2012, GOST R 34.11-94
// and Streebog), which OpenSSL has only through its GOST engine.
#pragma once

namespace morwick {

// Loads the GOST engine into OpenSSL once for the process and makes it the default for its
// digests and keys; later calls return what the first found. Never reads a system-wide
// openssl.cnf: the engine is loaded by its path. When it cannot be loaded, writes one
// diagnostic line and returns false: GOST signatures then cannot be checked.
bool load_gost_algorithms();

}  // namespace morwick
