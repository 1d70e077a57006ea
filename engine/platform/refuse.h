#pragma once
// A reader's refusal of damaged input: false, with the reason left for the
// caller to print when it asked for one.

#include <string>

namespace plt {

inline bool refuse(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace plt
