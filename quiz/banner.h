// The framed title that opens every run, built while the game is compiled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "utf8.h"

// Enough for the widest banner, that of the most negative goal (the check after headerText
// builds that one while compiling, where writing past the end would be an error).
inline constexpr std::size_t bannerCapacity = 1200;

// The banner's bytes in a buffer of fixed size, so that they can be built at compile time.
struct bannerText {
  std::array<char, bannerCapacity> bytes{};  // the text, then unused bytes
  std::size_t size = 0;                      // how many of bytes the text takes
};

// Adds piece, times times over, to the end of banner.
constexpr void appendToBanner(bannerText& banner, std::string_view piece, std::size_t times = 1) {
  for (std::size_t i = 0; i < times; ++i) {
    for (const char c : piece) banner.bytes[banner.size++] = c;
  }
}

// The banner's text.
constexpr std::string_view textOf(const bannerText& banner) {
  return {banner.bytes.data(), banner.size};
}

// The banner's eight lines: the title rows and the task line for goal inside a frame as wide
// as the task line, and an empty line. Every framed line is the task line's width in code
// points plus four.
constexpr bannerText headerText(std::int64_t goal) {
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
  bannerText banner;
  const auto framedRow = [&](auto... pieces) {
    appendToBanner(banner, "║ ");
    (appendToBanner(banner, pieces), ...);
    appendToBanner(banner, " ", width - (codePointCount(pieces) + ...));
    appendToBanner(banner, " ║\n");
  };
  appendToBanner(banner, "╔");
  appendToBanner(banner, "═", width + 2);
  appendToBanner(banner, "╗\n");
  framedRow("Проверка знания таблицы умножения"sv);
  framedRow(""sv);
  framedRow("Версия 1.0"sv);
  appendToBanner(banner, "╟");
  appendToBanner(banner, "─", width + 2);
  appendToBanner(banner, "╢\n");
  framedRow(taskStart, number, taskEnd);
  appendToBanner(banner, "╚");
  appendToBanner(banner, "═", width + 2);
  appendToBanner(banner, "╝\n");
  appendToBanner(banner, "\n");
  return banner;
}

static_assert(headerText(std::numeric_limits<std::int64_t>::min()).size <= bannerCapacity);

// Writes the banner for goalScore to standard output.
void printHeader();
