// The local time zone, named once for the C library.
#pragma once

namespace morwick {

// Where TZ is unset, glibc checks /etc/localtime with a status call on every mktime, and
// libzip calls mktime for each member of every archive it opens (three calls a delivery):
// naming that same file in TZ lets the C library read it once. Nothing else changes: local
// times are those of the same file. Does nothing on Windows, whose C library reads its
// zone once. Call before any thread starts: it sets an environment variable.
void settle_local_time_zone();

}  // namespace morwick
