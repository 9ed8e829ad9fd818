#pragma once
// File search by name pattern, matching names case-insensitively as the original platform did.

#include <string>
#include <vector>

namespace platform {

// Names (without folder) of the entries in the pattern's folder whose names match its last
// component, which may hold '*' and '?'; "*.*" matches every name. Case is ignored in the
// match. Sorted; empty when the folder does not open or nothing matches.
std::vector<std::string> findFiles(const std::string& pattern);

}  // namespace platform
