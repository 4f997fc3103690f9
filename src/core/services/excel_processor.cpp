#include "services/excel_processor.hpp"

namespace morwick {}  // namespace morwick
