// The turnaround floor: the quiz's one-byte reads and its writes in one thread, with nothing in
// between, so that what the quiz adds on top of its system calls shows as a ratio.
#include "floor_game.h"

static uint64_t drawState;

static int64_t nextOperand(void) { return draw(&drawState); }

int main(void) {
  drawState = (uint64_t)time(NULL) | 1u;
  return playGame();
}
