#!/usr/bin/env bash
# Builds the C libraries Morwick needs for 64-bit Windows as static archives, from Debian's own
# source packages (apt-get source), into build/windows-deps/prefix. Each package is built once
# and reused while Debian's version of it is unchanged (a stamp per package and version).
# zlib comes built (libz-mingw-w64-dev; libzip's, while Morwick inflates with ISA-L), nlohmann-json
# is header-only (the host's package), and iconv is the project's adapter over the Win32 code-page
# API (src/windows/iconv).
# Usage: scripts/build-windows-deps.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-windows-deps.sh"

deps=$root/build/windows-deps
prefix=$deps/prefix
sources=$deps/src
stamps=$deps/stamps
toolchain=$root/cmake/toolchain-mingw64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$prefix" "$sources" "$stamps"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig

# Debian's version of a source package (main suite: its sources are always served).
source_version() { apt-cache showsrc "$1" | sed -n 's/^Version: //p' | head -n 1; }

# Unpacks a source package once per version; prints its folder.
unpacked_source() {
  local package=$1 version=$2 folder=$sources/$1-$2
  if [ ! -d "$folder" ]; then
    local work=$sources/.fetch-$package
    rm -rf "$work" && mkdir -p "$work"
    # Exit code 75 (try again later) tells the test stage that Debian's archive did not
    # serve the source, which is no fault of the project.
    (cd "$work" && apt-get source -qq -o APT::Sandbox::User=root "$package=$version" >/dev/null) ||
      { echo "cannot fetch the source package $package $version from Debian's archive" >&2; exit 75; }
    mv "$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$folder"
    # The copyright file goes into the licences of the Windows package.
    mkdir -p "$prefix/licenses"
    cp "$folder/debian/copyright" "$prefix/licenses/$package.txt"
    rm -rf "$work"
  fi
  echo "$folder"
}

cmake_install() { # source-folder build-name cmake-options...
  local source=$1 build=$deps/build/$2
  shift 2
  rm -rf "$build" && mkdir -p "$deps/build"
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMORWICK_WINDOWS_DEPS_PREFIX="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$build.log" 2>&1 ||
    { tail -n 40 "$build.log"; return 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 && cmake --install "$build" >>"$build.log" 2>&1 ||
    { tail -n 40 "$build.log"; return 1; }
}

# build_package NAME VERSION BUILDER: runs BUILDER (a function taking the source folder) unless
# the stamp of this version exists.
build_package() {
  local package=$1 version=$2 builder=$3 stamp=$stamps/$1-$2
  if [ -f "$stamp" ]; then
    echo "-- $package $version: built before"
    return
  fi
  local start=$SECONDS
  local folder=
  if [ "$package" != iconv ]; then folder=$(unpacked_source "$package" "$version"); fi
  "$builder" "$folder"
  rm -f "$stamps/$package"-*
  touch "$stamp"
  echo "-- $package $version: built in $((SECONDS - start)) s"
}

build_iconv() {
  cmake_install "$root/src/windows/iconv" iconv
}

build_pcre2() {
  cmake_install "$1" pcre2 -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
}

build_utf8proc() {
  cmake_install "$1" utf8proc -DUTF8PROC_ENABLE_TESTING=OFF
}

build_libxml2() {
  cmake_install "$1" libxml2 -DLIBXML2_WITH_ICONV=ON -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF \
    -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF -DLIBXML2_WITH_LEGACY=OFF \
    -DIconv_INCLUDE_DIR="$prefix/include" -DIconv_LIBRARY="$prefix/lib/libiconv.a"
  # libxml/encoding.h includes iconv.h, which lies in the prefix's own include folder.
  sed -i 's|^Cflags: -I${includedir}/libxml2 |Cflags: -I${includedir}/libxml2 -I${includedir} |' \
    "$prefix/lib/pkgconfig/libxml-2.0.pc"
}

build_libzip() {
  cmake_install "$1" libzip -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_libxlsxwriter() {
  cmake_install "$1" libxlsxwriter -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF
}

build_googletest() {
  cmake_install "$1" googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
}

# FreeXL's configure asks for locale_charset (libcharset), which its code only declares.
build_freexl() {
  local build=$deps/build/freexl
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && "$1/configure" --host="$host" --prefix="$prefix" --disable-shared --enable-static \
    CC="$host-gcc-posix" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    ac_cv_search_locale_charset="none required" >"$build.log" 2>&1 &&
    make -j "$jobs" >>"$build.log" 2>&1 && make install >>"$build.log" 2>&1) || { tail -n 40 "$build.log"; return 1; }
  # Its .pc file leaves iconv out of the static link line.
  sed -i 's|^Libs: \(.*\)$|Libs: \1\nLibs.private: -liconv|' "$prefix/lib/pkgconfig/freexl.pc"
}

# ISA-L inflates archive members and takes their CRC-32. Its speed is its assembly, chosen per
# processor at run time; for a mingw-w64 host its configure takes yasm for it (AVX-512 left out,
# which yasm does not know). The source package ships no configure script. Only the library is
# built and installed, not the igzip program.
build_libisal() {
  local build=$deps/build/libisal
  rm -rf "$build" && mkdir -p "$build"
  ( (cd "$1" && autoreconf --install --force) >"$build.log" 2>&1 &&
    cd "$build" && "$1/configure" --host="$host" --prefix="$prefix" --disable-shared --enable-static \
    CC="$host-gcc-posix" >>"$build.log" 2>&1 && make -j "$jobs" libisal.la >>"$build.log" 2>&1 &&
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-nobase_includeHEADERS install-pkgconfigDATA \
    >>"$build.log" 2>&1) || { tail -n 40 "$build.log"; return 1; }
  # Without an assembler its configure falls back to the C code alone: that is no build to ship.
  "$host-nm" "$prefix/lib/libisal.a" | grep -c ' T decode_huffman_code_block_stateless_04$' >/dev/null ||
    { echo "ISA-L was built without its assembly (see $build.log)" >&2; return 1; }
}

# OpenSSL's libcrypto (libssl comes with it), static, without its programs or tests.
build_openssl() {
  local build=$deps/build/openssl
  rm -rf "$build" && cp -r "$1" "$build"
  (cd "$build" && CC=gcc-posix ./Configure mingw64 --cross-compile-prefix="$host-" --prefix="$prefix" \
    --libdir=lib no-shared no-tests no-dso >"$build.log" 2>&1 &&
    make -j "$jobs" build_libs >>"$build.log" 2>&1 && make install_dev >>"$build.log" 2>&1) ||
    { tail -n 40 "$build.log"; return 1; }
}

# The GOST engine as a static library that the program binds itself (ENGINE_load_gost): a
# static libcrypto cannot load an engine's DLL. Its own build makes only loadable modules and
# shared libraries, so its engine sources are compiled here, as its CMakeLists.txt lists them.
build_libengine_gost_openssl() {
  local build=$deps/build/gost-engine sources=(
    gost_ameth.c gost_pmeth.c gost_ctl.c gost_asn1.c gost_crypt.c gost_keywrap.c gost_md.c gost_md2012.c
    gost_omac.c gost_omac_acpkm.c gost_gost2015.c gost_params.c gost_keyexpimp.c gost89.c gosthash.c
    gosthash2012.c gost_grasshopper_core.c gost_grasshopper_defines.c gost_grasshopper_galois_precompiled.c
    gost_grasshopper_precompiled.c gost_grasshopper_cipher.c gost_ec_keyx.c gost_ec_sign.c
    ecp_id_GostR3410_2001_CryptoPro_A_ParamSet.c ecp_id_GostR3410_2001_CryptoPro_B_ParamSet.c
    ecp_id_GostR3410_2001_CryptoPro_C_ParamSet.c ecp_id_GostR3410_2001_TestParamSet.c
    ecp_id_tc26_gost_3410_2012_256_paramSetA.c ecp_id_tc26_gost_3410_2012_512_paramSetA.c
    ecp_id_tc26_gost_3410_2012_512_paramSetB.c ecp_id_tc26_gost_3410_2012_512_paramSetC.c
    e_gost_err.c gost_eng.c)
  rm -rf "$build" && mkdir -p "$build"
  local source
  for source in "${sources[@]}"; do
    "$host-gcc-posix" -c -O2 -std=gnu99 -DL_ENDIAN -DBUILDING_ENGINE_AS_LIBRARY -Wno-deprecated-declarations \
      -I"$1" -I"$prefix/include" "$1/$source" -o "$build/${source%.c}.o" 2>>"$build.log" ||
      { tail -n 40 "$build.log"; return 1; }
  done
  rm -f "$prefix/lib/libgost.a"
  "$host-gcc-ar-posix" rcs "$prefix/lib/libgost.a" "$build"/*.o
  cp "$1/gost-engine.h" "$prefix/include/"
}

total_start=$SECONDS
build_package iconv "$(cat "$root"/src/windows/iconv/* | sha256sum | cut -c1-16)" build_iconv
for package in pcre2 utf8proc libxml2 libzip libisal libxlsxwriter freexl googletest openssl libengine-gost-openssl; do
  build_package "$package" "$(source_version "$package")" "build_${package//-/_}"
done
# nlohmann-json is header-only: the host package's headers and CMake files, copied into the
# prefix so that the cross-build does not search the host's /usr/include.
mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/licenses"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
# Licences of what comes from elsewhere than a source package, for the Windows package.
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$prefix/licenses/nlohmann-json.txt"
echo "-- Windows dependencies ready in $((SECONDS - total_start)) s: $(du -sh "$prefix" | cut -f1) in $prefix"
