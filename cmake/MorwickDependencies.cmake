# Every dependency is a Debian package (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
if(WIN32)
  # Static archives only: CMake's Windows platform files put import libraries (zlib's
  # libz.dll.a) first, and the programs must not need any DLL beside them.
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
find_package(Threads REQUIRED)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_package(nlohmann_json 3 REQUIRED)
# libcrypto checks signatures. Its GOST engine (libengine-gost-openssl) is loaded at run time on
# Linux; on Windows libcrypto is static and the engine is linked in (libgost.a, built by
# scripts/build-windows-deps.sh).
if(WIN32)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  find_library(MORWICK_GOST_ENGINE_LIBRARY gost REQUIRED)
endif()
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

# iconv: the C library's on Linux; on Windows the adapter over the Win32 code pages
# (src/windows/iconv), built into the dependency prefix before libxml2 and FreeXL.
add_library(morwick_iconv INTERFACE)
if(WIN32)
  find_library(MORWICK_ICONV_LIBRARY iconv REQUIRED)
  target_link_libraries(morwick_iconv INTERFACE ${MORWICK_ICONV_LIBRARY})
endif()

if(MORWICK_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

if(MORWICK_BUILD_GUI)
  find_package(Qt6 6.2 REQUIRED COMPONENTS Widgets Test)
endif()

if(WIN32)
  # The Windows dependencies are static archives: their headers must not declare dllimport.
  set_property(TARGET PkgConfig::PCRE2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
  set_property(TARGET PkgConfig::LIBZIP APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
  set_property(TARGET PkgConfig::UTF8PROC APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
  set_property(TARGET PkgConfig::LIBXML2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBXML_STATIC)
endif()
