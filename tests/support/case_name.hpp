// Readable instance names for value-parameterized suites: "Suite/Test/CaseName", not "/0".
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace morwick::testing {

// The name generator (last argument of INSTANTIATE_TEST_SUITE_P) for a case struct with a
// `name` field. GoogleTest fails the suite unless the names are unique and of [A-Za-z0-9_] only.
template <class Case>
std::string name_of_case(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

}  // namespace morwick::testing
