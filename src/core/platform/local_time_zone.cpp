#include "platform/local_time_zone.hpp"

#include <cstdlib>
#include <ctime>

namespace morwick {

void settle_local_time_zone() {
#ifndef _WIN32
  // ":" asks for a zone file; /etc/localtime is the file glibc reads when TZ is unset.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  tzset();
#endif
}

}  // namespace morwick
