// Each number's first document: the one whose copy a listed number gets and whose file the
// updated workbook names.
#include "documents/first_documents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morwick {
namespace {

// Builds small document lists by hand and checks which document each number resolves to. The
// helpers fill in a document's reading directly, as extracted or failed, instead of running an
// extraction. FirstDocuments is then built from the whole list and asked for its entries, lookups
// and file map.
Document read_document(std::string path, NumberSet numbers) {
  Document document(StoredDocument{{std::move(path), {}}, {}});
  document.reading = ExtractionOutcome{ExtractionOutcome::Status::extracted, std::move(numbers), {}, {}, {}, {}};
  return document;
}

Document failed_document(std::string path) {
  Document document(StoredDocument{{std::move(path), {}}, {}});
  document.reading = ExtractionOutcome{ExtractionOutcome::Status::failed, {}, "bad", "документ повреждён", {}, {}};
  return document;
}

TEST(FirstDocuments, EachNumberGoesToTheFirstDocumentInListOrderThatHoldsIt) {
  DocumentList documents;
  documents.push_back(read_document("in/b.xml", {"21:04:0501002:37", "21:04:0501002:4"}));
  documents.push_back(failed_document("in/broken.xml"));
  documents.push_back(Document(StoredDocument{{"in/unread.xml", {}}, {}}));
  documents.push_back(read_document("in/a.xml", {"21:04:0501002:37", "21:04:0501000:5"}));

  const FirstDocuments first(documents);
  // Indexes are positions in the full list: the failed document at 1 and the unread one at 2 give
  // no numbers but still count, so in/a.xml is 3. Its repeated 21:04:0501002:37 stays with
  // document 0.
  EXPECT_EQ(first.entries(), (std::vector<std::pair<std::string_view, DocumentIndex>>{
                                 {"21:04:0501002:37", 0}, {"21:04:0501002:4", 0}, {"21:04:0501000:5", 3}}));
  EXPECT_EQ(first.find("21:04:0501002:37"), 0u);
  EXPECT_FALSE(first.find("21:04:0501002:38").has_value());
  EXPECT_EQ(first.numbers(), (NumberSet{"21:04:0501000:5", "21:04:0501002:37", "21:04:0501002:4"}));

  const CadastralToFileViews map = first.to_file_map(documents);
  // ASSERT stops the test here, as the next line dereferences the pointer.
  ASSERT_NE(map.find("21:04:0501000:5"), nullptr);
  EXPECT_EQ(*map.find("21:04:0501000:5"), documents[3].display_path);
  EXPECT_EQ(*map.find("21:04:0501002:37"), documents[0].display_path);
}

TEST(FirstDocuments, StaysWholeWhenMoved) {
  DocumentList documents;
  // Numbers short enough to sit inside their strings: a copy of the index would point at
  // the old strings.
  documents.push_back(read_document("a.xml", {"1:2:345678:9", "1:2:345678:10"}));
  FirstDocuments first(documents);
  const FirstDocuments moved = std::move(first);
  EXPECT_EQ(moved.find("1:2:345678:10"), 0u);
  EXPECT_TRUE(moved.contains("1:2:345678:9"));
}

TEST(Document, HasNoNumbersUntilReadOrWhenReadingFailed) {
  // The three states in turn: no reading at all, a failed reading, and an extracted one that hands
  // back its own numbers.
  EXPECT_TRUE(Document(StoredDocument{{"a.xml", {}}, {}}).numbers().empty());
  EXPECT_TRUE(failed_document("a.xml").numbers().empty());
  EXPECT_EQ(read_document("a.xml", {"21:04:0501002:37"}).numbers(), NumberSet{"21:04:0501002:37"});
}

}  // namespace
}  // namespace morwick
