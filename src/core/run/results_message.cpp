#include "run/results_message.hpp"

namespace morwick {}  // namespace morwick
