// The turnaround floor: the quiz's one-byte reads and its writes in one thread, with nothing in
// between, so that what the quiz adds on top of its system calls shows as a ratio.
#include "floor_game.h"

static struct Draws draws;

static int64_t nextOperand(void) { return draw(&draws); }

int main(void) {
  draws = startDraws();
  return playGame();
}
