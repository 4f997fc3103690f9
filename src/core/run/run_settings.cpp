/*
 * Tests whether path text names something that exists; empty text or a std::exception on the way
 * counts as no.
 */
#include "run/run_settings.hpp"

#include <exception>

#include "platform/path_kind.hpp"
#include "platform/utf8_path.hpp"

namespace morwick {

bool names_something(std::string_view path_text) {
  if (path_text.empty()) return false;
  try {
    return exists_following_links(path_from_utf8(path_text));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morwick
