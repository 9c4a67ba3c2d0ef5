// Starting the producer's thread: a refusal is an answer, not a throw.
#include "thread.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// No system can give a thread half the address space for its stack.
TEST(Thread, AStackTheSystemCannotGiveIsRefused) {
  channel randInt;
  EXPECT_FALSE(startProducer(randInt, std::numeric_limits<std::size_t>::max() / 2));
}

}  // namespace
