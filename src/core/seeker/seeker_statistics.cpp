/*
 * Counts a scan's documents in a single pass, with no state kept between calls.
 */
#include "seeker/seeker_statistics.hpp"

#include <string_view>
#include <unordered_set>

namespace morwick {

SeekerStatistics statistics_of(const DocumentList& documents) {
  SeekerStatistics statistics;
  statistics.total_xml_files = documents.size();
  // Views avoid copying each number; their text must outlive this set.
  std::unordered_set<std::string_view> distinct;
  for (const Document& document : documents) {
    const NumberSet& numbers = document.numbers();
    if (!numbers.empty()) ++statistics.files_with_numbers;
    // Documents holding {A, B} and {B} add 3 here but leave 2 in distinct.
    statistics.total_cadastral_numbers += numbers.size();
    distinct.insert(numbers.begin(), numbers.end());
  }
  statistics.unique_cadastral_numbers = distinct.size();
  return statistics;
}

}  // namespace morwick
