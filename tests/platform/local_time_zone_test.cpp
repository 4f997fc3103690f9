#include "platform/local_time_zone.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace morwick {
namespace {

// Windows' C library reads its zone itself, and there is nothing to settle.
#ifndef _WIN32

// TZ as it was, put back after the test.
class TimeZoneVariable {
 public:
  TimeZoneVariable() {
    if (const char* value = std::getenv("TZ")) saved_ = value;
  }
  ~TimeZoneVariable() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

std::time_t local_noon_of_1_july_2024() {
  std::tm time{};
  time.tm_year = 124;
  time.tm_mon = 6;
  time.tm_mday = 1;
  time.tm_hour = 12;
  time.tm_isdst = -1;
  return std::mktime(&time);
}

TEST(LocalTimeZone, NamingTheDefaultZoneKeepsLocalTimes) {
  const TimeZoneVariable restore;
  unsetenv("TZ");
  tzset();
  const std::time_t before = local_noon_of_1_july_2024();

  settle_local_time_zone();

  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_EQ(local_noon_of_1_july_2024(), before);
}

TEST(LocalTimeZone, AZoneTheUserChoseIsKept) {
  const TimeZoneVariable restore;
  setenv("TZ", "MSK-3", 1);

  settle_local_time_zone();

  EXPECT_STREQ(std::getenv("TZ"), "MSK-3");
  EXPECT_EQ(local_noon_of_1_july_2024(), std::time_t{1719824400});  // 09:00 UTC
}
#endif

}  // namespace
}  // namespace morwick
