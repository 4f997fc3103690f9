# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The -posix compilers are named
# explicitly: the win32 thread model (Debian's default alternative) has no std::thread.
# MORWICK_WINDOWS_DEPS_PREFIX (the prefix scripts/build-windows-deps.sh fills) is searched for
# headers, static libraries, pkg-config files and CMake packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_AR ${MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

set(MORWICK_WINDOWS_DEPS_PREFIX "" CACHE PATH "Prefix of the static Windows dependencies")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
if(MORWICK_WINDOWS_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${MORWICK_WINDOWS_DEPS_PREFIX})
  # pkg-config reads only the Windows .pc files; the wrapper asks for the static link lines.
  set(ENV{PKG_CONFIG_LIBDIR} "${MORWICK_WINDOWS_DEPS_PREFIX}/lib/pkgconfig:/usr/${MINGW_TRIPLET}/lib/pkgconfig")
endif()
# Qt for Windows (scripts/build-windows-qt.sh) is a prefix of its own.
set(MORWICK_WINDOWS_QT_PREFIX "" CACHE PATH "Prefix of Qt 6 for Windows")
if(MORWICK_WINDOWS_QT_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${MORWICK_WINDOWS_QT_PREFIX})
endif()
set(PKG_CONFIG_EXECUTABLE ${CMAKE_CURRENT_LIST_DIR}/windows/pkg-config-static CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their C and C++ runtimes and winpthreads inside, so they need no DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
