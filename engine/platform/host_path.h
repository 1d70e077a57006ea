#pragma once
// Windows-style names ("audio\\click.wav") mapped onto the host file system.

#include <string>
#include <vector>

namespace plt {

// Backslashes become slashes. The exact name is tried first; when it does not
// exist, each component is matched case-insensitively against its folder, as
// Windows opens files. A component that matches nothing is kept as given, so
// the result can still be used to create a new file.
std::string host_path(const std::string& name);

// The names in a folder (no "." or ".."), sorted case-insensitively.
// An absent folder lists nothing.
std::vector<std::string> list_folder(const std::string& folder);

// Case-insensitive ASCII comparison, as the listing is sorted.
bool iless(const std::string& a, const std::string& b);
bool iequals(const std::string& a, const std::string& b);

}  // namespace plt
