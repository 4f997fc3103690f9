// Running a helper program under limits: its output and exit code come back, and a child
// that crashes, hangs, spins, grows or floods is ended and told as such.
#include <gtest/gtest.h>

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/limited_child.hpp"
#include "platform/program_directory.hpp"
#include "support/case_name.hpp"

namespace morwick {
namespace {

std::filesystem::path probe() {
#ifdef _WIN32
  return program_directory() / "limited_child_probe.exe";
#else
  return program_directory() / "limited_child_probe";
#endif
}

// Small limits, so that each misbehaving case ends within seconds.
ChildLimits small_limits() {
  ChildLimits limits;
  limits.memory_bytes = std::uint64_t{256} << 20;
  limits.processor_time = std::chrono::seconds(1);
  limits.wall_time = std::chrono::milliseconds(3000);
  limits.output_bytes = std::uint64_t{1} << 20;
  return limits;
}

// Wine takes a job's limits on memory and processor time but does not hold a process to them;
// Windows does. Wine's ntdll alone exports wine_get_version.
bool limits_unenforced() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}
constexpr const char* kWineLimits = "Wine does not enforce a job's limits on memory and processor time";

ChildResult run_probe(const std::vector<std::filesystem::path>& arguments) {
  return run_limited_child(probe(), arguments, small_limits());
}

TEST(LimitedChild, PassesEachArgumentWholeAndCollectsTheOutput) {
  // Spaces, quotes, backslashes before a quote and Cyrillic reach the child unchanged.
  const std::vector<std::string> texts{"plain", "two words", "say \"hi\"", "ends in \\", "a\\\"b", "Выписки 2024", ""};
  std::vector<std::filesystem::path> arguments{"echo"};
  std::string expected;
  for (const std::string& text : texts) {
    arguments.push_back(std::filesystem::path(std::u8string(text.begin(), text.end())));
    expected += text + "\n";
  }
  const ChildResult result = run_probe(arguments);
  EXPECT_EQ(result.end, ChildResult::End::exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, expected);
}

TEST(LimitedChild, ReportsTheExitCode) {
  const ChildResult result = run_probe({"exit", "7"});
  EXPECT_EQ(result.end, ChildResult::End::exited);
  EXPECT_EQ(result.exit_code, 7);
}

struct MisbehaviourCase {
  const char* name;
  const char* mode;
  ChildResult::End end;
};

class Misbehaviour : public ::testing::TestWithParam<MisbehaviourCase> {};

// On Windows a crash is an exit with the exception's status; either way it is no clean exit.
bool ended_badly(const ChildResult& result) { return result.end != ChildResult::End::exited || result.exit_code != 0; }

TEST_P(Misbehaviour, EndsTheChild) {
  if (GetParam().mode == std::string_view("spin") && limits_unenforced()) GTEST_SKIP() << kWineLimits;
  const ChildResult result = run_probe({GetParam().mode});
  EXPECT_TRUE(ended_badly(result));
  // Only a child that waits is ended by the parent's clock; the others meet their own limits.
  EXPECT_EQ(result.end == ChildResult::End::timed_out, GetParam().end == ChildResult::End::timed_out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Misbehaviour,
                         ::testing::Values(MisbehaviourCase{"crash", "crash", ChildResult::End::crashed},
                                           MisbehaviourCase{"sleep", "sleep", ChildResult::End::timed_out},
                                           MisbehaviourCase{"spin", "spin", ChildResult::End::crashed},
                                           MisbehaviourCase{"flood", "flood", ChildResult::End::crashed}),
                         testing::name_of_case<MisbehaviourCase>);

TEST(LimitedChild, HoldsTheChildToItsMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer build runs its children without a memory limit";
#endif
  if (limits_unenforced()) GTEST_SKIP() << kWineLimits;
  const ChildResult result = run_probe({"allocate"});
  EXPECT_TRUE(ended_badly(result));
  EXPECT_NE(result.end, ChildResult::End::timed_out);
}

TEST(LimitedChild, AMissingProgramIsAnError) {
  EXPECT_THROW(run_limited_child(program_directory() / "no-such-program", {}, small_limits()), std::system_error);
}

}  // namespace
}  // namespace morwick
