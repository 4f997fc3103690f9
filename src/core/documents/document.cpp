/*
 * Builds display_path from the member stored, which must therefore stay declared before it.
 */
#include "documents/document.hpp"

#include "platform/utf8_path.hpp"

namespace morwick {

Document::Document(StoredDocument stored_document)
    : stored(std::move(stored_document)),
      display_path(path_to_utf8(path_from_utf8(morwick::display_path(stored.item)))) {}

}  // namespace morwick
