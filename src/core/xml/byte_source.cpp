#include "xml/byte_source.hpp"

namespace morwick {}  // namespace morwick
