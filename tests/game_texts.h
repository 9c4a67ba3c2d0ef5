// The game's fixed texts and goal, written out byte for byte: what the end-to-end tests and the
// banner's unit test expect.
#pragma once

#include <cstdint>
#include <string_view>

// The framed title, and the empty line after it, that open every run.
inline constexpr std::string_view banner =
    "╔══════════════════════════════════════════════════════════╗\n"
    "║ Проверка знания таблицы умножения                        ║\n"
    "║                                                          ║\n"
    "║ Версия 1.0                                               ║\n"
    "╟──────────────────────────────────────────────────────────╢\n"
    "║ Задача - решать предложенные примеры и набрать 50 баллов ║\n"
    "╚══════════════════════════════════════════════════════════╝\n"
    "\n";
inline constexpr std::string_view startPrompt =
    "Начинаем?\nНажмите Enter для продолжения или Ctrl+C для выхода\n";
inline constexpr std::string_view exitPrompt = "\n\nНажмите Enter для для выхода\n";
// What a right answer earns under 2 seconds, which every scripted answer takes.
inline constexpr std::string_view fastWord = "Восхитительно";
// The points that win, as the banner announces them.
inline constexpr std::int64_t pointsToWin = 50;
