// Writing the title frame.
#include "banner.h"

#include "console.h"
#include "goal.h"

namespace {

// Built while compiling: the game starts with its banner ready to write.
constexpr bannerText banner = headerText(goalScore);

}  // namespace

void printHeader() { writeStdout(textOf(banner)); }
