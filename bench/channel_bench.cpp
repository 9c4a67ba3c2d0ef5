// The hand-off between the operand source and the game, alone: one value from a sending thread
// to the receiving one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "channel.h"

namespace {

void handOff(benchmark::State& state) {
  channel handOff;
  std::atomic<bool> stop = false;
  // -1 closes the stream, so the receiver knows no send is left pending when it stops.
  std::thread sender([&] {
    while (!stop) send(handOff, 7);
    send(handOff, -1);
  });
  while (state.KeepRunning()) benchmark::DoNotOptimize(receive(handOff));
  stop = true;
  while (receive(handOff) != -1) {
  }
  sender.join();
}
BENCHMARK(handOff)->UseRealTime();

// As a question takes its operands: two values, the second drawn after the first was taken.
void twoOperands(benchmark::State& state) {
  channel handOff;
  std::atomic<bool> stop = false;
  std::thread sender([&] {
    while (!stop) send(handOff, 7);
    send(handOff, -1);
  });
  while (state.KeepRunning()) {
    benchmark::DoNotOptimize(receive(handOff));
    benchmark::DoNotOptimize(receive(handOff));
  }
  stop = true;
  while (receive(handOff) != -1) {
  }
  sender.join();
}
BENCHMARK(twoOperands)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
