#include "run/processing_run.hpp"

namespace morwick {}  // namespace morwick
