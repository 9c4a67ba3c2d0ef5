// Starting a thread of its own: a refusal is an answer, not a throw.
#include "thread.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// No system can give a thread a stack of seven eighths of its whole address space (a whole number
// of pages of any size): the program and its libraries already sit somewhere in it, and a 32-bit
// program on a 64-bit kernel, which has all 4 GiB, keeps its own image, heap and libraries in the
// remaining eighth at most by chance. Half of it is no such stack: that program is given 2 GiB.
// The whole space less a page is not one either: Wine aborts on such a reservation rather than
// refuse it.
TEST(Thread, AStackTheSystemCannotGiveIsRefused) {
  const taskBody never = [](void* /*argument*/) { ADD_FAILURE() << "a refused thread ran"; };
  constexpr std::size_t wholeAddressSpace = std::numeric_limits<std::size_t>::max();
  EXPECT_FALSE(startThread(never, nullptr, wholeAddressSpace / 8 * 7 & ~std::size_t{0xffff}));
}

}  // namespace
