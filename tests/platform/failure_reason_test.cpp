/*
 * Checks that an error becomes a short Russian text, with a flag telling whether the file may be
 * open in another program. A table drives system_reason and may_be_open_elsewhere over bare error
 * codes. Two further tests hand whole exceptions to failure_reason and write_failure_of: the code
 * inside a filesystem_error decides the answer, while a runtime_error keeps its own text.
 */
#include "platform/failure_reason.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "support/case_name.hpp"

namespace morwick {
namespace {

struct ReasonCase {
  const char* name;
  std::error_code error;
  // Owns its text because one case is joined at run time from the system's message; a pointer into
  // that temporary would dangle.
  std::string reason;
  bool open_elsewhere;

  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
  // bytes.
  friend void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }
};

class SystemReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SystemReason, SaysTheCommonCasesInRussian) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(system_reason(c.error), c.reason);
  EXPECT_EQ(may_be_open_elsewhere(c.error), c.open_elsewhere);
}

std::error_code generic(std::errc code) { return std::make_error_code(code); }

// permission_denied and operation_not_permitted share one text but differ in the flag, so the flag
// cannot be derived from the text.
INSTANTIATE_TEST_SUITE_P(
    Codes, SystemReason,
    ::testing::Values(
        ReasonCase{"NoSpace", generic(std::errc::no_space_on_device), "нет места на диске", false},
        ReasonCase{"ReadOnly", generic(std::errc::read_only_file_system), "диск или папка только для чтения", false},
        ReasonCase{"NoPermission", generic(std::errc::permission_denied), "нет доступа", true},
        ReasonCase{"NotPermitted", generic(std::errc::operation_not_permitted), "нет доступа", false},
        ReasonCase{"NameTooLong", generic(std::errc::filename_too_long), "слишком длинное имя или путь", false},
        ReasonCase{"NotFound", generic(std::errc::no_such_file_or_directory), "файл или папка не найдены", false},
        ReasonCase{"InUse", generic(std::errc::text_file_busy), "файл занят другой программой", true},
        ReasonCase{"InputOutput", generic(std::errc::io_error), "ошибка ввода-вывода", false},
        // Anything else keeps the system's own text, so that nothing is hidden.
        ReasonCase{"OtherCodesKeepTheSystemText", generic(std::errc::too_many_links),
                   "ошибка системы (" + generic(std::errc::too_many_links).message() + ")", false}),
    testing::name_of_case<ReasonCase>);

TEST(FailureReason, SystemFailuresAreTranslatedOtherFailuresKeepTheirText) {
  // The message and path given here must not show in the result; only the code inside counts.
  const std::filesystem::filesystem_error full("cannot write", "/r/a.xml", generic(std::errc::no_space_on_device));
  EXPECT_EQ(failure_reason(full), "нет места на диске");
  EXPECT_EQ(failure_reason(std::runtime_error("архив обрезан (скачан не полностью?)")),
            "архив обрезан (скачан не полностью?)");
}

TEST(FailureReason, AFailedWriteTellsWhetherTheFileMayBeOpenElsewhere) {
  const std::filesystem::filesystem_error refused("cannot replace", "/r/list.xlsx",
                                                  generic(std::errc::permission_denied));
  // Taking the text from failure_reason ties the two functions together: both must word the same
  // failure alike.
  EXPECT_EQ(write_failure_of(refused), (WriteFailure{failure_reason(refused), true}));
  const std::filesystem::filesystem_error full("cannot write", "/r/list.xlsx", generic(std::errc::no_space_on_device));
  EXPECT_EQ(write_failure_of(full), (WriteFailure{"нет места на диске", false}));
  EXPECT_EQ(write_failure_of(std::runtime_error("слишком много строк")), (WriteFailure{"слишком много строк", false}));
}

}  // namespace
}  // namespace morwick
