// libxml2's SAX2 push parse of every listed file, with no handlers: the parse alone, as the
// scan's libxml2 path sets it (no network, no messages), fed in chunks of 64 KiB. Prints
// the files parsed and those it refused.
// Usage: libxml2_sax_parse LIST   (LIST: NUL-separated paths)
#include <fcntl.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "file_list.hpp"

namespace {

bool parse_file(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, path.c_str());
  if (context == nullptr) {
    close(fd);
    return false;
  }
  xmlCtxtUseOptions(context, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  bool ok = true;
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0) ok = false;
    if (count <= 0) break;
    if (xmlParseChunk(context, buffer.data(), static_cast<int>(count), 0) != 0) {
      ok = false;
      break;
    }
  }
  if (ok && xmlParseChunk(context, nullptr, 0, 1) != 0) ok = false;
  ok = ok && context->wellFormed != 0;
  xmlFreeParserCtxt(context);
  close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: libxml2_sax_parse LIST\n");
    return 2;
  }
  std::vector<char> buffer(64 * 1024);
  std::size_t parsed = 0;
  std::size_t refused = 0;
  for (const std::string& path : morwick_bench::read_file_list(argv[1])) {
    if (parse_file(path, buffer)) {
      ++parsed;
    } else {
      ++refused;
    }
  }
  std::printf("%zu parsed, %zu refused\n", parsed, refused);
  return 0;
}
