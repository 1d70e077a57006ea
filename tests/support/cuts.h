#pragma once
// Every cut of a file: check(cut, n) with the first n bytes, for n from 0 to
// one short of the whole.

#include <cstddef>
#include <utility>

namespace test_support {

template <typename Bytes, typename Check>
void for_each_cut(const Bytes& whole, Check&& check) {
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    check(cut, n);
  }
}

}  // namespace test_support
