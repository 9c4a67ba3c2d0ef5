// Wine's command, its status and its console's screen for the harness.
#include "under_wine.h"

#include <regex>

std::vector<std::string> wineCommand(const std::vector<std::string>& program) {
  std::vector<std::string> command = {WINE_SCRIPT, WINE_ARCH};
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

Setup underWine(Setup setup) {
  setup.patience *= wineSlowness;
  setup.outputOutlivesIt = true;
  // Whether the prefix's server is up, and its processes with the processor time each has used.
  setup.statusCommand = "'" + std::string(WINE_SCRIPT) + "' " WINE_ARCH " status";
  if (setup.place == Place::screen) {
    setup.textOf = screenText;
    setup.endKeys = "\x1A\r";
  }
  return setup;
}

std::string screenText(std::string_view bytes) {
  static const std::regex drawing(R"(\x1B\[(\?25[lh]|K|(\d+)C)|\r)");
  std::string text;
  auto from = bytes.cbegin();
  for (std::cregex_iterator it(bytes.cbegin(), bytes.cend(), drawing), end; it != end; ++it) {
    text.append(from, (*it)[0].first);
    if ((*it)[2].matched) text.append(std::stoul((*it)[2].str()), ' ');
    from = (*it)[0].second;
  }
  text.append(from, bytes.cend());
  return text;
}
