// The title frame: exact text, and widths that follow the task line.
#include "banner.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game_texts.h"
#include "utf8.h"

namespace {

// getline drops each line feed and yields nothing after a final one, so an empty last line means
// that a blank line closes the text.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(Banner, FramesTheTitleAndTheGoal) { EXPECT_EQ(textOf(headerText(50)), banner); }

// Each character of the goal, its minus sign included, adds one column to 58: 5 gives 59, -50
// gives 61, and the 20 characters of the minimum give 78.
TEST(Banner, WidensWithTheGoal) {
  const struct {
    std::int64_t goal;
    std::size_t width;
  } cases[] = {{50, 60},  {5, 59}, {5000, 62},
               {-50, 61}, {0, 59}, {std::numeric_limits<std::int64_t>::min(), 78}};
  for (const auto& row : cases) {
    SCOPED_TRACE("goal " + std::to_string(row.goal));
    const std::vector<std::string> lines = linesOf(std::string(textOf(headerText(row.goal))));
    ASSERT_EQ(lines.size(), 8U);
    for (std::size_t i = 0; i < 7; ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      EXPECT_EQ(codePointCount(lines[i]), row.width);
    }
    EXPECT_EQ(lines[7], "");
  }
}

}  // namespace
