// Drawing the title frame.
#include "banner.h"

#include <array>
#include <string_view>

#include "console.h"
#include "goal.h"
#include "utf8.h"

namespace {

// The rows above the task line: title, credit, version.
constexpr std::array<std::string_view, 3> headerRows = {
    "Проверка знания таблицы умножения",
    "",
    "Версия 1.0",
};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string framedRow(std::string_view row, std::size_t width) {
  return "║ " + std::string(row) + std::string(width - codePointCount(row), ' ') + " ║\n";
}

}  // namespace

std::string headerText(std::int64_t goal) {
  const std::string task =
      "Задача - решать предложенные примеры и набрать " + std::to_string(goal) + " баллов";
  const std::size_t width = codePointCount(task);
  std::string text = "╔" + repeated("═", width + 2) + "╗\n";
  for (const std::string_view row : headerRows) text += framedRow(row, width);
  text += "╟" + repeated("─", width + 2) + "╢\n";
  text += framedRow(task, width);
  text += "╚" + repeated("═", width + 2) + "╝\n";
  return text + "\n";
}

void printHeader() { writeOut(headerText(goalScore)); }
