// The texts that a run shows to people, shared by the desktop program and the command line.
#pragma once

#include <cstddef>
#include <string>

#include "seeker_statistics.hpp"

namespace morwick {

// The results message, lines joined by "\n" with none at the end.
std::string compose_results_text(const SeekerStatistics& stats, std::size_t unique_count, std::size_t total_moved,
                                 bool excel_updated, std::size_t matching_files_count);

inline constexpr const char* kResultsTitle = "Результаты обработки";

}  // namespace morwick
