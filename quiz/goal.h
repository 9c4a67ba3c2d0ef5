// The points a player needs to win: the banner announces them and the game tests the score against
// them.
#pragma once

#include <cstdint>

inline constexpr std::int64_t goalScore = 50;
