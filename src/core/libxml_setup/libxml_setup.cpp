/*
 * Initialises libxml2 before installing the refusing loader; the once_flag makes concurrent first
 * callers wait for both.
 */
#include "libxml_setup/libxml_setup.hpp"

#include <libxml/parser.h>

#include <mutex>

#include "libxml_setup/external_resources.hpp"

namespace morwick {

void prepare_libxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuse_external_resource);
  });
}

}  // namespace morwick
