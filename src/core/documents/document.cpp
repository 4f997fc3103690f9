/*
 * Builds a document from where it is stored, working out its display path once.
 */
#include "documents/document.hpp"

#include "platform/utf8_path.hpp"

namespace morwick {

// display_path is read from stored, which must therefore stay declared first. The qualified name
// reaches the function that the member hides.
Document::Document(StoredDocument stored_document)
    : stored(std::move(stored_document)), display_path(utf8_path_text(morwick::display_path(stored.item))) {}

}  // namespace morwick
