// The framed title that opens every run, built while the game is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "utf8.h"

// The banner's bytes in a buffer of fixed size, so that they can be built at compile time.
struct BannerText {
  // Enough for the widest banner, that of the most negative goal (the check after headerText
  // builds that one while compiling, where writing past the end would be an error).
  static constexpr std::size_t capacity = 1200;
  std::array<char, capacity> bytes{};
  std::size_t size = 0;

  constexpr void append(std::string_view piece) {
    for (const char c : piece) bytes[size++] = c;
  }
  constexpr void append(std::string_view piece, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) append(piece);
  }
  [[nodiscard]] constexpr std::string_view text() const { return {bytes.data(), size}; }
};

// The banner's eight lines: the title rows and the task line for goal inside a frame as wide
// as the task line, and an empty line. Every framed line is the task line's width in code
// points plus four.
constexpr BannerText headerText(std::int64_t goal) {
  // The goal as a "%d" number, written backwards from the last digit. Its magnitude is taken
  // as unsigned, so that the most negative goal has one too.
  std::array<char, 20> digits{};
  std::size_t count = 0;
  std::uint64_t magnitude =
      goal < 0 ? 0 - static_cast<std::uint64_t>(goal) : static_cast<std::uint64_t>(goal);
  do {
    digits[digits.size() - ++count] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (goal < 0) digits[digits.size() - ++count] = '-';
  const std::string_view number(digits.data() + digits.size() - count, count);

  constexpr std::string_view taskStart = "Задача - решать предложенные примеры и набрать ";
  constexpr std::string_view taskEnd = " баллов";
  const std::size_t width = codePointCount(taskStart) + count + codePointCount(taskEnd);

  using namespace std::string_view_literals;
  BannerText banner;
  const auto framedRow = [&](auto... pieces) {
    banner.append("║ ");
    (banner.append(pieces), ...);
    banner.append(" ", width - (codePointCount(pieces) + ...));
    banner.append(" ║\n");
  };
  banner.append("╔");
  banner.append("═", width + 2);
  banner.append("╗\n");
  framedRow("Проверка знания таблицы умножения"sv);
  framedRow(""sv);
  framedRow("Версия 1.0"sv);
  banner.append("╟");
  banner.append("─", width + 2);
  banner.append("╢\n");
  framedRow(taskStart, number, taskEnd);
  banner.append("╚");
  banner.append("═", width + 2);
  banner.append("╝\n");
  banner.append("\n");
  return banner;
}

static_assert(headerText(std::numeric_limits<std::int64_t>::min()).size <= BannerText::capacity);

// Writes the banner for goalScore to standard output.
void printHeader();
