// The floor of a scan: every listed file opened, read to its end into one buffer kept for
// all of them, and closed; nothing is looked at. Prints the files and bytes read.
// Usage: plain_read LIST   (LIST: NUL-separated paths)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "file_list.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_read LIST\n");
    return 2;
  }
  std::vector<char> buffer(1024 * 1024);
  unsigned long long bytes = 0;
  std::size_t files = 0;
  for (const std::string& path : morwick_bench::read_file_list(argv[1])) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (;;) {
      const ssize_t count = read(fd, buffer.data(), buffer.size());
      if (count <= 0) break;
      bytes += static_cast<unsigned long long>(count);
    }
    close(fd);
    ++files;
  }
  std::printf("%zu files, %llu bytes\n", files, bytes);
  return 0;
}
