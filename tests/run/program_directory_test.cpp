/*
 * Checks that program_directory() gives an absolute path to a folder holding a regular file named
 * by MORWICK_TEST_PROGRAM_NAME.
 */
#include "platform/program_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace morwick {
namespace {

TEST(ProgramDirectory, IsTheFolderOfTheRunningTestProgram) {
  const fs::path directory = program_directory();
  EXPECT_TRUE(directory.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(directory / MORWICK_TEST_PROGRAM_NAME));
}

}  // namespace
}  // namespace morwick
