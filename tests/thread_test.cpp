// Starting a thread of its own: a refusal is an answer, not a throw.
#include "thread.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// No system can give a thread a stack of seven eighths of its address space (cut to a whole number
// of pages of any size): even a 32-bit program on a 64-bit kernel, which has all 4 GiB, would need
// 3.5 GiB in one free run beside its own image, heap, libraries and main stack. Half of it is no
// such stack, as that program is given 2 GiB; nor is the whole space less a page, on which Wine
// aborts rather than refuse.
TEST(Thread, AStackTheSystemCannotGiveIsRefused) {
  const taskBody never = [](void* /*argument*/) { ADD_FAILURE() << "a refused thread ran"; };
  constexpr std::size_t wholeAddressSpace = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(startThread(never, nullptr, wholeAddressSpace / 8 * 7 & ~std::size_t{0xffff}));
}

}  // namespace
