// pugixml's parse of every listed file into a document tree, as a reference for the scan:
// its default options (no check of names' namespaces, of characters, of the encoding
// declared). Prints the files parsed and those it refused.
// Usage: pugixml_parse LIST   (LIST: NUL-separated paths)
#include <pugixml.hpp>

#include <cstdio>

#include "file_list.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pugixml_parse LIST\n");
    return 2;
  }
  std::size_t parsed = 0;
  std::size_t refused = 0;
  for (const std::string& path : morwick_bench::read_file_list(argv[1])) {
    pugi::xml_document document;
    if (document.load_file(path.c_str())) {
      ++parsed;
    } else {
      ++refused;
    }
  }
  std::printf("%zu parsed, %zu refused\n", parsed, refused);
  return 0;
}
