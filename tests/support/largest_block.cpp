// A translation unit of its own, so that no caller sees the replacement inlined.
#include "tests/support/largest_block.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tastra::testing {
namespace {

// Operator new notes the largest request in a process-wide maximum while the flag is up; a
// LargestBlock zeroes the maximum and raises the flag, and its end lowers it, so two must not
// overlap.
std::atomic<bool> counting{false};
std::atomic<std::size_t> largest{0};

}  // namespace

LargestBlock::LargestBlock() {
  largest = 0;
  counting = true;
}
LargestBlock::~LargestBlock() { counting = false; }
std::size_t LargestBlock::Size() const { return largest; }

}  // namespace tastra::testing

void* operator new(std::size_t size) {
  using namespace tastra::testing;
  if (counting && size > largest) largest = size;
  // malloc(0) may return null, which would pass for exhaustion here, so new of 0 bytes asks for 1.
  if (void* p = std::malloc(size > 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    // Through the throwing form, so that these requests are measured too.
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Every form of new above takes its block from malloc, so free must release it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
