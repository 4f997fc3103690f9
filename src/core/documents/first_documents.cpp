/*
 * Maps each number to the first document that holds it. The constructor walks the documents in
 * order and fills entries_, while index_ holds positions in entries_ and reads the numbers back
 * through _number_at.
 */
#include "documents/first_documents.hpp"

namespace morwick {

FirstDocuments::FirstDocuments(const DocumentList& documents) {
  std::size_t count = 0;
  // Counts repeats too, so it is an upper bound on the entries.
  for (const Document& document : documents) count += document.numbers().size();
  entries_.reserve(count);
  index_.reserve(count, _number_at());
  for (DocumentIndex d = 0; d < documents.size(); ++d) {
    for (const std::string& number : documents[d].numbers()) {
      // entries_.size() is the position the new entry is about to take, so the two calls must stay
      // paired. Documents {A, B} and {B, C} give (A, 0), (B, 0), (C, 1).
      if (index_.add_if_absent(number, entries_.size(), _number_at())) entries_.emplace_back(number, d);
    }
  }
}

std::optional<DocumentIndex> FirstDocuments::find(std::string_view number) const {
  const std::optional<std::size_t> found = index_.find(number, _number_at());
  if (!found) return std::nullopt;
  return entries_[*found].second;
}

NumberSet FirstDocuments::numbers() const {
  NumberSet numbers;
  for (const auto& entry : entries_) numbers.emplace(entry.first);
  return numbers;
}

CadastralToFileViews FirstDocuments::to_file_map(const DocumentList& documents) const {
  CadastralToFileViews map;
  for (const auto& [number, document] : entries_) map.insert_if_absent(number, documents[document].display_path);
  return map;
}

}  // namespace morwick
