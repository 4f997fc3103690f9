// Skipping, on Windows only, a test of something Windows does not have.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define MORWICK_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define MORWICK_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace morwick::testing {

// The reasons, one wording each.
inline constexpr const char* kNoSymbolicLinks =
    "symbolic links: the C++ library of mingw-w64 cannot make them (Windows needs a privilege)";

inline constexpr const char* kNoTrailingBlanks =
    "Windows drops blanks at the end of a name: \"in \" names the folder \"in\" there";
inline constexpr const char* kNoSpecialCharacters =
    "Windows names cannot hold tabs, line breaks or quotes, and a backslash separates folders";

}  // namespace morwick::testing
