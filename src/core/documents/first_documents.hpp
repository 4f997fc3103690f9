// Each number found, with the first document (in list order) that holds it, in the order the
// numbers were first found: the document a listed number's copy and workbook row come from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/document.hpp"
#include "text/number_set.hpp"
#include "text/ordered_text_map.hpp"
#include "text/text_index.hpp"

namespace morwick {

class FirstDocuments {
 public:
  // The numbers of documents taken in list order. It holds views of the documents' numbers:
  // documents must outlive it, their numbers unchanged.
  explicit FirstDocuments(const DocumentList& documents);
  FirstDocuments(const FirstDocuments&) = delete;
  FirstDocuments& operator=(const FirstDocuments&) = delete;
  FirstDocuments(FirstDocuments&&) = default;
  FirstDocuments& operator=(FirstDocuments&&) = default;

  std::optional<DocumentIndex> find(std::string_view number) const;
  bool contains(std::string_view number) const { return find(number).has_value(); }
  // (number, document) in the order the numbers were first found.
  const std::vector<std::pair<std::string_view, DocumentIndex>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  // Every number found, in code-point order.
  NumberSet numbers() const;
  // number -> the document's display path, as the updated workbook reads it: views of the
  // documents' texts.
  CadastralToFileViews to_file_map(const DocumentList& documents) const;

 private:
  std::vector<std::pair<std::string_view, DocumentIndex>> entries_;
  TextIndex index_;  // of entries_' numbers

  auto _number_at() const {
    return [this](std::size_t entry) { return entries_[entry].first; };
  }
};

}  // namespace morwick
