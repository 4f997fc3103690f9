#include "services/file_seeker.hpp"

namespace morwick {}  // namespace morwick
