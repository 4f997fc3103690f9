// The four counts of a scan, in their fixed order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "documents/document.hpp"

namespace morwick {

struct SeekerStatistics {
  std::size_t total_xml_files = 0;           // files listed
  std::size_t files_with_numbers = 0;        // listed files with at least one number
  std::size_t total_cadastral_numbers = 0;   // number-and-file pairs (records)
  std::size_t unique_cadastral_numbers = 0;  // distinct numbers

  // The counts under their keys, in the record's order.
  std::array<std::pair<std::string_view, std::size_t>, 4> entries() const {
    return {{{"total_xml_files", total_xml_files},
             {"files_with_numbers", files_with_numbers},
             {"total_cadastral_numbers", total_cadastral_numbers},
             {"unique_cadastral_numbers", unique_cadastral_numbers}}};
  }

  friend bool operator==(const SeekerStatistics&, const SeekerStatistics&) = default;
};

// The counts of documents: every document listed, those whose numbers were read, their
// number-and-document pairs and distinct numbers.
SeekerStatistics statistics_of(const DocumentList& documents);
// The same when the distinct numbers are counted already (FirstDocuments::size()).
SeekerStatistics statistics_of(const DocumentList& documents, std::size_t distinct_numbers);

}  // namespace morwick
