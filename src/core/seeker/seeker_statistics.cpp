/*
 * Sums files and number-and-document pairs in one pass, with the distinct count either given by
 * the caller or taken from a set built here.
 */
#include "seeker/seeker_statistics.hpp"

#include <string_view>
#include <unordered_set>

namespace morwick {

SeekerStatistics statistics_of(const DocumentList& documents, std::size_t distinct_numbers) {
  SeekerStatistics statistics;
  statistics.total_xml_files = documents.size();
  for (const Document& document : documents) {
    const NumberSet& numbers = document.numbers();
    if (!numbers.empty()) ++statistics.files_with_numbers;
    // Documents holding {A, B} and {B} add up to 3 pairs, though just 2 numbers are distinct.
    statistics.total_cadastral_numbers += numbers.size();
  }
  statistics.unique_cadastral_numbers = distinct_numbers;
  return statistics;
}

SeekerStatistics statistics_of(const DocumentList& documents) {
  std::unordered_set<std::string_view> distinct;
  for (const Document& document : documents) distinct.insert(document.numbers().begin(), document.numbers().end());
  return statistics_of(documents, distinct.size());
}

}  // namespace morwick
