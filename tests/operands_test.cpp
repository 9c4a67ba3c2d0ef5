// The operands: 0, 1 and 10 once each in a run, the rest from 2 to 9 drawn evenly.
#include "operands.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "thread.h"

namespace {

TEST(Operands, AcceptsTheRareValuesOnlyOnce) {
  const std::vector<std::int64_t> draws = {0, 0, 5, 1, 10, 1, 10, 5, 0, 2, 9, 9};
  const std::vector<bool> accepted = {true,  false, true,  true, true, false,
                                      false, true,  false, true, true, true};
  operandFlags flags;
  for (std::size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i + 1) + ": " + std::to_string(draws[i]));
    EXPECT_EQ(acceptOperand(flags, draws[i]), accepted[i]);
  }
}

// Takes operands from next and checks the stream: 0, 1 and 10 at most once, 2 to 9 evenly.
template <typename Next>
void expectRareOnceAndTheRestEven(Next next) {
  constexpr int draws = 40000;
  std::array<int, 11> seen{};
  for (int i = 0; i < draws; ++i) {
    const std::int64_t value = next();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 10);
    ++seen[static_cast<std::size_t>(value)];
  }
  // Each is drawn some 5000 times, so never once in the stream would take a producer that
  // cannot draw it, or whose flag holds it back from the start.
  for (const std::size_t rare : {0, 1, 10}) {
    SCOPED_TRACE("value " + std::to_string(rare));
    EXPECT_EQ(seen[rare], 1);
  }
  // Each of 2 to 9 is expected 5000 times; 400 either way is over five standard deviations.
  for (std::size_t value = 2; value <= 9; ++value) {
    SCOPED_TRACE("value " + std::to_string(value));
    EXPECT_NEAR(seen[value], draws / 8.0, 400);
  }
}

// The producer runs on a thread started as the game starts it, with the stack the game gives
// it; it is left blocked in its hand-off when the test ends, as it is when the game ends.
TEST(Operands, StreamHoldsRareValuesOnceAndTheRestEvenly) {
  auto& randInt = *new channel;
  ASSERT_TRUE(startThread(produceOperands, &randInt, producerStackBytes));
  expectRareOnceAndTheRestEven([&] { return receive(randInt); });
}

// What the game draws itself when it has no producer thread.
TEST(Operands, SourceDrawnDirectlyKeepsTheSameRules) {
  operandSource source = startOperandSource();
  expectRareOnceAndTheRestEven([&] { return nextOperand(source); });
}

}  // namespace
