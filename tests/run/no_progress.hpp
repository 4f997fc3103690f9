// A run observer that shows nothing, for whole runs whose outcome alone is checked.
#pragma once

#include <string_view>

#include "run/run_observer.hpp"

namespace morwick::testing {

class NoProgress : public RunObserver {
 public:
  void run_began() override {}
  void progress(std::string_view, int) override {}
  void run_ended() override {}
};

}  // namespace morwick::testing
