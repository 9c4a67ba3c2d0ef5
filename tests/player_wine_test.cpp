// The driver under Wine: a game it gives up on leaves word of what Wine was doing.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "player.h"

namespace {

// A wait that fails under Wine, here a text the game never prints, reports Wine's server and
// its processes, the game among them, before the game is killed.
TEST(PlayWine, GivingUpSaysWhatWineWasDoing) {
  Player p{Via::winePipes};
  EXPECT_NONFATAL_FAILURE(expectNext(p.process, "no such text"), "its server is up; its processes");
  EXPECT_TRUE(p.process.stuck);
}

}  // namespace
