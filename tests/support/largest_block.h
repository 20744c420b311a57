// The largest block of memory the program asks of operator new while one of these lives, so
// that a test can tell a file streamed from one held whole. Counted in the test programs
// that link tests/support/largest_block.cpp, which replaces the global operator new.
#pragma once

#include <cstddef>

namespace tastra::testing {

class LargestBlock {
 public:
  LargestBlock();
  ~LargestBlock();
  LargestBlock(const LargestBlock&) = delete;
  LargestBlock& operator=(const LargestBlock&) = delete;
  std::size_t Size() const;
};

}  // namespace tastra::testing
