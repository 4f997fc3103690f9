#include "models/xml_file_info.hpp"

namespace morwick {}  // namespace morwick
