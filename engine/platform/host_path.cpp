/*
 * Finds files by Windows-style names on a file system that may tell case apart. host_path turns
 * backslashes into slashes and, when no such name exists, rebuilds it one component at a time,
 * taking the spelling list_folder finds in the folder built so far. Both comparisons share one
 * lower-casing, so names that iequals accepts are ties in iless.
 */
#include "engine/platform/host_path.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

namespace plt {

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// std::tolower needs an unsigned char value, so a negative char is cast before the call.
unsigned char lower(char c) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool iless(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (iless(a, b)) return true;
    if (iless(b, a)) return false;
    // Names equal but for case fall back to byte order, "Foo" before "foo", so host_path picks the
    // same one whatever order readdir gives.
    return a < b;
  });
  return names;
}

std::string host_path(const std::string& name) {
  std::string p = name;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || exists(p)) return p;

  // Walk component by component, resolving each against what is on disk.
  std::string out;
  size_t pos = 0;
  if (p[0] == '/') {
    out = "/";
    pos = 1;
  }
  // Turns false at the first component without a match: nothing exists below it, so the rest is
  // copied as given.
  bool resolving = true;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    pos = next + 1;
    // Doubled slashes give empty components, so "a//b" comes out as "a/b".
    if (comp.empty()) continue;
    std::string folder = out.empty() ? "." : out;
    std::string chosen = comp;
    if (resolving && comp != "." && comp != "..") {
      std::string direct = out + comp;
      if (!exists(direct)) {
        bool found = false;
        for (const std::string& n : list_folder(folder)) {
          if (iequals(n, comp)) {
            chosen = n;
            found = true;
            break;
          }
        }
        if (!found) resolving = false;
      }
    }
    out += chosen;
    if (next < p.size()) out += '/';
  }
  return out;
}

}  // namespace plt
