# One INTERFACE target carries the language standard, warnings, defines and sanitizers
# for every target of the project.
add_library(morwick_options INTERFACE)
target_compile_features(morwick_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(MSVC)
  target_compile_options(morwick_options INTERFACE /W4 /utf-8 $<$<BOOL:${MORWICK_WARNINGS_AS_ERRORS}>:/WX>)
  target_compile_definitions(morwick_options INTERFACE UNICODE _UNICODE NOMINMAX)
else()
  target_compile_options(morwick_options INTERFACE -Wall -Wextra $<$<BOOL:${MORWICK_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
# GCC 12 at -O3 warns falsely inside std::string concatenation (GCC bug 105329): Release
# builds use -O2, as the other build types do.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
endif()
if(WIN32)
  # Windows 10 API; <windows.h> without min/max macros and without the rarely used headers.
  target_compile_definitions(morwick_options INTERFACE _WIN32_WINNT=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

if(MORWICK_SANITIZE)
  target_compile_options(morwick_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(morwick_options INTERFACE -fsanitize=address,undefined)
endif()

if(MORWICK_SANITIZE_THREAD)
  if(MORWICK_SANITIZE)
    message(FATAL_ERROR "MORWICK_SANITIZE_THREAD and MORWICK_SANITIZE cannot be combined")
  endif()
  target_compile_options(morwick_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(morwick_options INTERFACE -fsanitize=thread)
endif()

# Fuzz builds instrument the whole core, so libFuzzer's coverage guidance reaches the parsers.
if(MORWICK_BUILD_FUZZERS)
  target_compile_options(morwick_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(morwick_options INTERFACE -fsanitize=address,undefined)
endif()

# morwick_windows_program(TARGET): embeds the application manifest (UTF-8 code page, long
# paths) in a Windows program; does nothing elsewhere.
function(morwick_windows_program target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/manifest.rc)
    set_property(SOURCE ${PROJECT_SOURCE_DIR}/cmake/windows/manifest.rc APPEND PROPERTY OBJECT_DEPENDS
                 ${PROJECT_SOURCE_DIR}/cmake/windows/morwick.manifest)
  endif()
endfunction()
