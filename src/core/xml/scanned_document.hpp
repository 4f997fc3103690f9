// What one streaming pass over a document gives: its numbers and what it says of itself.
#pragma once

#include "text/number_set.hpp"
#include "xml/document_facts.hpp"

namespace morwick {

struct ScannedDocument {
  NumberSet numbers;
  DocumentFacts facts;
  bool operator==(const ScannedDocument&) const = default;
};

}  // namespace morwick
