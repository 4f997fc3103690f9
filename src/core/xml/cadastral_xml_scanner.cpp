#include "xml/cadastral_xml_scanner.hpp"

namespace morwick {}  // namespace morwick
