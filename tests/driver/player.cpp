// The quiz's questions, verdicts and summary, read and checked on the harness, and the game
// played to a stage.
#include "player.h"

#include <algorithm>

#include "under_wine.h"

namespace {

// With Wine the harness runs a different command and setup, and the verdict to a right answer is
// read instead of being known beforehand.
bool viaWine(Via how) {
  return how == Via::winePipes || how == Via::winePipesThenCat || how == Via::wineConsole;
}

// The quiz alone, or behind the shell of pipesThenCat, at how's place.
std::vector<std::string> gameCommand(Via how) {
  std::vector<std::string> quiz =
      viaWine(how) ? wineCommand({"wine", QUIZ_EXE}) : std::vector<std::string>{QUIZ_PATH};
  if (how != Via::pipesThenCat && how != Via::winePipesThenCat) return quiz;
  // The word after the script becomes the shell's $0, so the quiz's own words arrive as "$@" and
  // need no quoting. Once the quiz has ended, its exit status is printed and cat copies whatever
  // input the quiz left unread, so a test sees both in the output.
  std::vector<std::string> command = {"/bin/sh", "-c", R"("$@"; echo "exit $?"; cat)", "sh"};
  command.insert(command.end(), quiz.begin(), quiz.end());
  return command;
}

// Where the harness starts the quiz, and how it meets it.
Setup setupFor(Via how, const Limits& limits, Output output) {
  Setup setup;
  setup.place = how == Via::terminal || how == Via::rawTerminal ? Place::terminal
                : how == Via::wineConsole                       ? Place::screen
                                                                : Place::pipes;
  setup.startsRaw = how == Via::rawTerminal;
  setup.limits = limits;
  setup.output = output;
  // underWine comes last because it is given the setup with place, limits and output already
  // filled in.
  return viaWine(how) ? underWine(setup) : setup;
}

// How far text is a question "\nN. X x Y = ": complete, a prefix of one, or not one.
enum class Shape { complete, partial, wrong };

// Walks questionFormat and text side by side from the start on each call, so a caller can simply
// call again when more output has come. On partial or wrong, q may hold some numbers already, but
// q.text is set only for a complete question.
Shape parseQuestion(std::string_view text, Question& q) {
  std::size_t at = 0;
  Shape shape = Shape::complete;
  const auto literal = [&](std::string_view part) {
    const std::string_view here = text.substr(at, part.size());
    at += here.size();
    // Whatever is there is compared before its length is looked at, so a wrong byte counts as
    // wrong at once and the test need not wait for the rest of the literal.
    if (part.substr(0, here.size()) != here) {
      shape = Shape::wrong;
    } else if (here.size() < part.size()) {
      shape = Shape::partial;
    }
    return shape == Shape::complete;
  };
  const auto number = [&](std::int64_t& value) {
    const std::size_t first = at;
    value = 0;
    // At most 18 digits are taken, which always fit in 64 signed bits. A 19th digit is left for
    // the literal that follows, which then does not match, so the question is wrong instead of
    // overflowing.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 18) {
      value = value * 10 + (text[at++] - '0');
    }
    // Digits that reach the end of text may go on: "\n3. 1" can still become an operand of 10. So
    // a number is complete only once a byte that is no digit follows it, and this test must come
    // before the one for no digits at all.
    if (at == text.size()) {
      shape = Shape::partial;
    } else if (at == first) {
      shape = Shape::wrong;
    }
    return shape == Shape::complete;
  };
  std::string_view format = questionFormat;
  while (!format.empty() && shape == Shape::complete) {
    // Without a further '{', find gives npos; min turns that into the rest of the format, which is
    // then matched as one last literal.
    const std::size_t open = std::min(format.find('{'), format.size());
    if (open > 0) {
      literal(format.substr(0, open));
      format.remove_prefix(open);
      continue;
    }
    // Relies on each '{' in the format having its '}'; a name other than number or x goes to y.
    const std::size_t close = format.find('}');
    const std::string_view name = format.substr(1, close - 1);
    number(name == "number" ? q.number : name == "x" ? q.x : q.y);
    format.remove_prefix(close + 1);
  }
  if (shape == Shape::complete) q.text = std::string(text.substr(0, at));
  return shape;
}

}  // namespace

Player::Player(Via how, const Limits& limits, Output output)
    : via(how), process(gameCommand(how), setupFor(how, limits, output)) {}

// Runs command as given, without adding Wine or the shell, but meets it at how's place and without
// limits.
Player::Player(Via how, const std::vector<std::string>& command)
    : via(how), process(command, setupFor(how, {}, Output::waits)) {}

void answer(Player& p, std::string_view line) { typeLine(p.process, line); }

// Waits for a whole question, goes past it and records it in p.questions. Only a missing or
// malformed question stops the run and returns an empty Question; a wrong number or operand is
// reported and the game goes on.
Question readQuestion(Player& p) {
  Question q;
  Shape shape = Shape::partial;
  const auto decided = [&] {
    return (shape = parseQuestion(unread(p.process), q)) != Shape::partial;
  };
  if (!awaitOutput(p.process, decided, "question")) return {};
  if (shape == Shape::wrong) {
    giveUp(p.process, R"(Expected a question "\nN. X x Y = ".)");
    return {};
  }
  p.process.taken += q.text.size();
  // Questions count from 1, so with two recorded the next must be number 3. This is taken before
  // the push below, which would make it one too many.
  const auto due = static_cast<std::int64_t>(p.questions.size()) + 1;
  if (q.number != due) {
    reportFailure("Expected question " + std::to_string(due) + ", but got " + printable(q.text));
  }
  if (q.x > 10 || q.y > 10) reportFailure("An operand above 10: " + printable(q.text));
  p.questions.push_back(q);
  // Each of the operands 0, 1 and 10 may come once in a game, in either place. The current
  // question is already in the list, so the count must be exactly 1: 10 x 4 followed by 3 x 10
  // gives 2, and 1 x 1 alone gives 2 as well.
  for (const std::int64_t rare : {0, 1, 10}) {
    if (q.x != rare && q.y != rare) continue;
    std::int64_t times = 0;
    for (const Question& asked : p.questions) times += (asked.x == rare) + (asked.y == rare);
    if (times != 1) {
      reportFailure("The operand " + std::to_string(rare) + " came again, in " + printable(q.text));
    }
  }
  return q;
}

// Looks ahead without going past anything: a question is read by readQuestion, and the summary
// stays unread for expectSummary. Nothing is returned for the summary and for a failure alike;
// p.process.stuck tells them apart.
std::optional<Question> nextQuestion(Player& p) {
  bool summary = false;
  const auto decided = [&] {
    const std::string_view got = unread(p.process);
    if (got.starts_with(wonText)) return summary = true;
    Question q;
    // Output that is still a beginning of wonText, even none at all, could become the summary, so
    // it decides nothing yet. Output that is neither ends the wait too, and readQuestion then
    // reports it.
    return parseQuestion(got, q) != Shape::partial && !wonText.starts_with(got);
  };
  if (!awaitOutput(p.process, decided, "question or summary") || summary) return std::nullopt;
  const Question q = readQuestion(p);
  if (p.process.stuck) return std::nullopt;
  return q;
}

// Keeps p.score and p.wrongAnswers in step with the game, so it must be called once for each
// answer, in order. value is what the typed text amounts to, not the text itself.
bool expectVerdict(Player& p, const Question& q, std::int64_t value) {
  if (value != q.product()) {
    p.score += wrongPoints;
    ++p.wrongAnswers;
    return expectNext(p.process, wrongText(q));
  }
  // Outside Wine a right answer must earn the first grade. Through Wine any of the grades will do,
  // so the points to add are known only from the word that was read.
  if (!viaWine(p.via)) {
    p.score += grades[0].points;
    return expectNext(p.process, fastWord);
  }
  // Up to the line end that the next text begins with.
  static const std::regex line("[^\n]*(?=\n)");
  const std::vector<std::string> verdict = readMatch(p.process, line);
  // An empty list means that the read failed; an empty line would still give one empty string,
  // which goes on to the comparison with the grades.
  if (verdict.empty()) return false;
  for (const ExpectedGrade& grade : grades) {
    if (verdict[0] != grade.word) continue;
    p.score += grade.points;
    return true;
  }
  giveUp(p.process, "Expected a right answer's verdict to question " + std::to_string(q.number) +
                        ", but got: " + printable(verdict[0]));
  return false;
}

std::string whyThreadsCannotBeRefused() { return whyThreadsCannotBeRefused(QUIZ_PATH); }

// Types typed, ends the input and expects exactly shown, then exit status code. A "{verdict}" in
// shown stands for the verdict to typed as an answer to the last question read; p.score is left
// alone.
void expectEndOfInput(Player& p, std::string_view typed, std::string_view shown, int code) {
  const Question q = p.questions.empty() ? Question{} : p.questions.back();
  type(p.process, typed);
  endInput(p.process);
  // Only a number typed has a verdict to show.
  Values verdict;
  // std::stoll throws on text that is no number, so typed is converted only when shown asks for a
  // verdict.
  if (shown.find("{verdict}") != std::string_view::npos) {
    verdict.emplace_back("verdict", verdictFor(q, std::stoll(std::string(typed))));
  }
  const std::string expected = filled(shown, verdict);
  const std::string rest = readRest(p.process);
  // After a failed wait the rest is cut short and the failure already reported, so comparing it
  // would only add a second one.
  if (!p.process.stuck && rest != expected) {
    reportFailure("At the end of the input, expected the quiz to show " + printable(expected) +
                  "\n                                   but it showed " + printable(rest));
  }
  expectExit(p.process, code);
}

const std::regex& timesPattern() {
  // For two decimals this gives \d+\.\d{2}: digits, a point and exactly two digits.
  const auto decimal = [](int decimals) { return R"(\d+\.\d{)" + std::to_string(decimals) + "}"; };
  static const std::regex pattern(patternOf(
      timesFormat, {{"total", decimal(totalDecimals)}, {"average", decimal(averageDecimals)}}));
  return pattern;
}

std::string wrongText(const Question& q) {
  return filled(wrongFormat, {{"x", std::to_string(q.x)},
                              {"y", std::to_string(q.y)},
                              {"product", std::to_string(q.product())}});
}

// 12 is 3 x 4 and 24 is 4 x 6, so either could be the answer to some question with operands up to
// 10, and the one chosen always differs from q's product.
std::int64_t wrongButPossible(const Question& q) { return q.product() == 12 ? 24 : 12; }

// "wrapped" is 2 to the 64th plus the product, which a 64-bit count that overflowed would take for
// the right answer. 2 to the 64th ends in 616, so a product of 42 gives 18446744073709551658;
// products up to 100 keep the last part at three digits.
Values answersTo(const Question& q) {
  return {{"answer", std::to_string(q.product())},
          {"wrong", std::to_string(wrongButPossible(q))},
          {"wrapped", "18446744073709551" + std::to_string(616 + q.product())}};
}

std::string verdictFor(const Question& q, std::int64_t value) {
  return value == q.product() ? std::string(fastWord) : wrongText(q);
}

void expectStart(Player& p) {
  expectNext(p.process, std::string(banner) + std::string(startPrompt));
}

void answerRight(Player& p, int count) {
  for (int i = 0; i < count && !p.process.stuck; ++i) {
    const Question q = readQuestion(p);
    answer(p, std::to_string(q.product()));
    expectVerdict(p, q, q.product());
  }
}

// Expects the quiz to answer the end of input with a single line end and exit status 1.
void quitAtQuestion(Player& p) {
  readQuestion(p);
  endInput(p.process);
  const std::string rest = readRest(p.process);
  if (!p.process.stuck && rest != "\n") {
    reportFailure("After the input ended at a question the quiz printed " + printable(rest) +
                  ", not only a line end.");
  }
  expectExit(p.process, 1);
}

// Plays until the summary is next, leaving it unread; true only when the goal was reached without
// the program being killed.
bool answerToTheEnd(Player& p, const AnswerPlan& plan) {
  while (const std::optional<Question> q = nextQuestion(p)) {
    // The score already includes the last verdict, so a further question at or above the goal
    // means that the quiz did not stop when it should.
    if (p.score >= pointsToWin) {
      giveUp(p.process, "The game went on after the goal.");
      return false;
    }
    const bool first = q->number <= 2;
    const Values answers = answersTo(*q);
    answer(p, filled(first ? plan.firstTwo : plan.rest, answers));
    // For the first two questions the plan says what number its text amounts to, which must fit
    // std::stoll, so "{wrapped}" cannot be used there. Later answers are judged as the product, so
    // plan.rest has to amount to it.
    const std::string value = filled(first ? plan.firstTwoValue : "{answer}", answers);
    if (!expectVerdict(p, *q, std::stoll(value))) return false;
  }
  if (p.process.stuck) return false;
  if (p.score < pointsToWin) {
    reportFailure("The game was won at " + std::to_string(p.score) + " points, short of the goal.");
  }
  return p.score >= pointsToWin;
}

void expectSummary(Player& p, std::int64_t asked, std::int64_t wrong) {
  std::string head = std::string(wonText) + filled(askedFormat, {{"asked", std::to_string(asked)}});
  // The count of wrong answers is expected only when there were some; otherwise the times must
  // follow at once.
  if (wrong > 0) head += filled(wrongCountFormat, {{"wrong", std::to_string(wrong)}});
  if (!expectNext(p.process, head)) return;
  const std::string rest = readUntil(p.process, exitPrompt);
  if (p.process.stuck) return;
  // readUntil returns the mark too, so the prompt is cut off before the whole of what remains is
  // matched against the pattern.
  const std::string times = rest.substr(0, rest.size() - exitPrompt.size());
  if (!std::regex_match(times, timesPattern())) {
    reportFailure("The summary's times are not as expected: " + printable(times));
  }
}

// Plays from the very start, so p must be fresh. Any stage but start and question means the
// summary's exit prompt. The result tells only whether the program is still in step: a failure
// that was reported without killing it still gives true.
bool reach(Player& p, Stage stage) {
  expectStart(p);
  if (stage == Stage::start) return !p.process.stuck;
  // An empty line, just Enter, gets past the start prompt.
  answer(p, "");
  if (stage == Stage::question) {
    readQuestion(p);
    return !p.process.stuck;
  }
  answerToTheEnd(p);
  expectSummary(p, static_cast<std::int64_t>(p.questions.size()), p.wrongAnswers);
  return !p.process.stuck;
}
