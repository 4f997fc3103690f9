// The files a scan benchmark's reference reads: NUL-separated paths, as `find -print0` writes
// them, relative to the folder the reference runs in.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace morwick_bench {

inline std::vector<std::string> read_file_list(const char* list_path) {
  std::ifstream in(list_path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> paths;
  std::size_t begin = 0;
  for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', begin)) {
    if (end > begin) paths.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  if (begin < text.size()) paths.push_back(text.substr(begin));
  return paths;
}

}  // namespace morwick_bench
