// What a registry document says of itself: its kind, the day the registry formed it and the
// registry's number of it. They stand in a few fixed places near the root (an old plan of
// territory carries them after every parcel, at the very end), so they are watched for in the
// same streaming pass that finds the numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morwick {

struct DocumentDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const DocumentDate&) const = default;
  auto operator<=>(const DocumentDate&) const = default;
};

struct DocumentFacts {
  // What people call the kind ("Кадастровый план территории"); empty when it is none the
  // registry issues.
  std::string_view kind;
  std::optional<DocumentDate> date;
  std::string number;  // empty when it has none
  bool operator==(const DocumentFacts&) const = default;
};

// The text a register shows for a document whose kind is not known.
inline constexpr std::string_view kUnknownDocumentKind = "не определён";

// An element whose text may be a fact, found by a reader that may have started inside the
// document (a part of it): `path` holds the element and those of its ancestors the reader saw
// open, outermost first; `top_depth` is the depth of the outermost of them, counted from where
// the reader started (1 for a child of the element open there; the root, for a reader of the
// whole document).
struct FactCandidate {
  std::ptrdiff_t top_depth = 1;
  std::vector<std::string> path;
  std::string text;  // its leading text
};

// A candidate's whole path: the names of the elements open where its reader started
// (outermost first) cut to those still open above it, then its own path; nothing when they
// do not fit (a candidate above the root).
std::optional<std::vector<std::string>> whole_path_of(const FactCandidate& candidate,
                                                      const std::vector<std::string>& open_at_start);

// Whether an element may hold a fact, by the names of the element and of those of its
// ancestors a reader saw open (outermost first; the root among them or not).
bool may_hold_fact(std::span<const std::string> path);

// The facts of a document from its candidates in document order, each with its whole path
// from the root (top_depth 1), the root's own among them: the first text in each place counts.
DocumentFacts document_facts_from(const std::vector<FactCandidate>& whole_candidates);

// "2023-07-27", also with a time or a zone after it; nothing for any other text.
std::optional<DocumentDate> parse_document_date(std::string_view text);

}  // namespace morwick
