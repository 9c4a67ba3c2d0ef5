#!/usr/bin/env python3
"""Plays one whole game of a shipped timesquiz through pipes, as a player would, right answers only.

Usage: play_whole_game.py GAME_TEXTS_JSON COMMAND [ARG...]

COMMAND runs the game however the caller needs it run (in a chroot, under an emulator, from a
package's root). Every text read is checked byte for byte against the tests' own texts; the game
must end by itself with status 0 and write nothing to standard error. A game that shows nothing
new for a minute has stopped making progress, and the play fails there.
"""

import json
import os
import re
import select
import subprocess
import sys

STALL_SECONDS = 60


def pattern_of(template, groups):
    """template's text as a regular expression, each {name} replaced by groups[name]."""
    parts = re.split(r"\{(\w+)\}", template)
    return "".join(groups[part] if i % 2 else re.escape(part) for i, part in enumerate(parts))


class Game:
    def __init__(self, command):
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.unread = b""
        self.shown = b""

    def fail(self, why):
        self.process.kill()
        errors = self.process.stderr.read().decode(errors="replace")
        sys.exit(f"play: {why}\nthe game showed: {self.shown.decode(errors='replace')!r}"
                 f"\nand on standard error: {errors!r}")

    def more(self):
        """Waits for the game's next output; False once its output has ended."""
        ready, _, _ = select.select([self.process.stdout], [], [], STALL_SECONDS)
        if not ready:
            self.fail(f"nothing new shown for {STALL_SECONDS} s")
        chunk = os.read(self.process.stdout.fileno(), 4096)
        self.unread += chunk
        self.shown += chunk
        return bool(chunk)

    def expect(self, regex, what=None):
        """The match of regex (bytes) at the start of what the game shows next, which is what."""
        # Every text the game shows ends in fixed characters, so a match is whole once found.
        while not (match := regex.match(self.unread)):
            if not self.more():
                self.fail(f"expected {what or regex.pattern.decode()!r}")
        self.unread = self.unread[match.end():]
        return match

    def expect_text(self, text):
        self.expect(re.compile(re.escape(text.encode())), text)

    def type_line(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()


def main():
    texts = json.load(open(sys.argv[1], encoding="utf-8"))
    game = Game(sys.argv[2:])
    game.expect_text(texts["banner"] + texts["startPrompt"])
    game.type_line("")

    question = re.compile(pattern_of(
        texts["question"], {"number": r"(\d+)", "x": r"(\d+)", "y": r"(\d+)"}).encode())
    verdict = re.compile(b"|".join(re.escape(g["word"].encode()) for g in texts["grades"]))
    points = {g["word"]: g["points"] for g in texts["grades"]}
    score, asked = 0, 0
    while score < texts["pointsToWin"]:
        number, x, y = (int(group) for group in game.expect(question).groups())
        asked += 1
        if number != asked or not (0 <= x <= 10 and 0 <= y <= 10):
            game.fail(f"question {asked} read as {number}. {x} x {y}")
        game.type_line(str(x * y))
        score += points[game.expect(verdict).group().decode()]

    game.expect_text(texts["won"] + texts["asked"].replace("{asked}", str(asked)))
    decimal = lambda places: rf"\d+\.\d{{{places}}}"
    game.expect(re.compile(pattern_of(texts["times"], {
        "total": decimal(texts["totalDecimals"]),
        "average": decimal(texts["averageDecimals"])}).encode()))
    game.expect_text(texts["exitPrompt"])
    game.type_line("")
    if game.more() or game.unread:
        game.fail(f"more after the exit prompt: {game.unread!r}")
    status = game.process.wait(STALL_SECONDS)
    errors = game.process.stderr.read()
    if status != 0 or errors:
        game.fail(f"ended with status {status}, standard error {errors!r}")
    print(f"play: won in {asked} questions")


main()
