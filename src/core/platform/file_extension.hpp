// File name extensions as the walk and the archive listing test them.
#pragma once

#include <string_view>

namespace morwick {

// Whether the name ends in the given extension (".xml"), letter case of ASCII ignored.
bool has_extension(std::string_view name, std::string_view lower_case_extension);

}  // namespace morwick
