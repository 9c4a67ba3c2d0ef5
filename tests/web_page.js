// What the browser tests of the web page share: the game's texts they expect, a plain static
// server, the page read through its test hook (window.timesquizTest) in a tab of any engine, and
// one whole game played and checked line by line.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

// The game's texts and scoring, written once for every test in game_texts.json, in the shapes the
// browser tests read them off the terminal: a text's lines, a line with each {name} filled in, a
// line's pattern with each {name} a group. A text that follows another starts with the line end
// that closes the one before.
const data = require('./game_texts.json');
const linesOf = (text) => text.split('\n');
const filled = (line, values) => line.replace(/\{(\w+)\}/g, (_, name) => String(values[name]));
const patternOf = (line, groups) => new RegExp(`^${line.replace(/[.*+?^$()|[\]\\]/g, '\\$&')
  .replace(/\{(\w+)\}/g, (_, name) => `(${groups[name]})`)}$`);
const opening = linesOf(data.banner + data.startPrompt);
const decimals = (count) => `\\d+\\.\\d{${count}}`;

const texts = {
  banner: opening,
  // The banner and the start prompt as a screen reader should say them: in words, without the
  // frame's box-drawing characters and the blanks that pad its rows.
  bannerWords: opening.map((line) => line.replace(/[\u2500-\u257f]/g, '').trim())
    .filter((line) => line !== ''),
  startPrompt: linesOf(data.startPrompt).at(-2),
  question: patternOf(data.question.slice(1), { number: '\\d+', x: '\\d+', y: '\\d+' }),
  // The points for each verdict on a right answer; a wrong one costs wrongPoints.
  points: Object.fromEntries(data.grades.map(({ word, points }) => [word, points])),
  wrongPoints: data.wrongPoints,
  goal: data.pointsToWin,
  wrong: (x, y) => filled(data.wrong, { x, y, product: x * y }),
  won: linesOf(data.won).at(-1),
  asked: (count) => filled(data.asked.slice(1), { asked: count }),
  errors: (count) => filled(data.wrongCount.slice(1), { wrong: count }),
  times: patternOf(data.times.slice(1),
    { total: decimals(data.totalDecimals), average: decimals(data.averageDecimals) }),
  exitPrompt: linesOf(data.exitPrompt).slice(1),
};

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

/**
 * A static server as plain as they come, on 127.0.0.1: the files of site.root, with their types
 * and a time they were changed, and no other headers; under site.folder, if given, as a project
 * site is, with nothing outside it. It counts the requests for each file (site.asked), answers
 * 404 for the files named in site.missing, as a host that lost them, and holds its answers for
 * the files named in site.held until site.release() is called, as a slow network would.
 * @param {{root: string, folder?: string, missing?: string[], held?: string[], asked?: object}}
 *   site
 */
function serveFolder(site, port = 0) {
  site.asked = {};
  const released = new Promise((resolve) => {
    site.release = resolve;
  });
  const top = `/${site.folder ? `${site.folder}/` : ''}`;
  const server = http.createServer(async (request, response) => {
    const asked = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const name = asked.slice(top.length) || 'index.html';
    site.asked[name] = (site.asked[name] ?? 0) + 1;
    if (site.held?.includes(name)) await released;
    const file = path.join(site.root, name);
    fs.readFile(file, (error, body) => {
      if (error || !asked.startsWith(top) || site.missing?.includes(name)) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        // As for a page published a day ago, which browsers then hold as fresh for a while.
        'Last-Modified': new Date(Date.now() - 86400000).toUTCString(),
      });
      response.end(body);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

function stopServer(server) {
  server.closeAllConnections();
  return new Promise((resolve) => {
    server.close(resolve);
  });
}

// The terminal's lines down to the cursor's, each without its trailing blanks; none while the
// page is loading.
async function screen(tab) {
  return tab.evaluate(() => globalThis.timesquizTest?.lines() ?? []).catch(() => []);
}

async function status(tab) {
  return tab.evaluate(() => globalThis.timesquizTest?.status() ?? '').catch(() => '');
}

// Text pasted into the terminal, as the system's clipboard hands it over.
async function paste(tab, text) {
  await tab.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector('.xterm-helper-textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

// How long a page may show no change at all before a wait gives up on it: a page that keeps
// changing, however slowly on a busy machine, is waited for.
const patienceMs = 30000;

// Waits until look(tab) passes test, and returns what it saw; gives up, saying what it waited for
// and what it saw last, once what it sees has not changed for patienceMs.
async function waitFor(tab, look, test, what) {
  let last = '';
  let changed = Date.now();
  for (;;) {
    const seen = await look(tab);
    if (test(seen)) return seen;
    const shown = JSON.stringify(seen);
    if (shown !== last) {
      last = shown;
      changed = Date.now();
    } else if (Date.now() - changed > patienceMs) {
      const said = await status(tab);
      throw new Error(`no ${what} after ${patienceMs} ms without a change:\n` +
        `${Array.isArray(seen) ? seen.join('\n') : shown}\nstatus: ${said}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

function waitForScreen(tab, test, what) {
  return waitFor(tab, screen, test, what);
}

// Waits for the page to say how a game ended, and returns what it says.
function waitForStatus(tab) {
  return waitFor(tab, status, (said) => /exit status \d/.test(said), 'word of how the game ended');
}

const atStartPrompt = (lines) => lines.at(-2) === texts.startPrompt && lines.at(-1) === '';

function atExitPrompt(lines) {
  return texts.exitPrompt.every((line, i) => lines.at(i - texts.exitPrompt.length) === line);
}

// The number of the question waiting for an answer at the end of the screen, or 0.
function waitingQuestion(lines) {
  const match = texts.question.exec(lines.at(-1));
  return match ? Number(match[1]) : 0;
}

// Waits for question n at the end of the screen and returns its operands.
async function nextQuestion(tab, n) {
  const lines = await waitForScreen(tab, (l) => waitingQuestion(l) === n, `question ${n}`);
  const [, , x, y] = texts.question.exec(lines.at(-1)).map(Number);
  return { x, y, lines };
}

/**
 * How a whole game is played: how question m, with its product, is answered (asked is its text
 * as the game shows it), and how the start prompt is answered.
 * @typedef {object} Play
 * @property {function(Tab, number, number, string): Promise<Given>} answer
 * @property {function(Tab): Promise<void>} start
 */
/**
 * What an answer gave: what the terminal echoes after the question, and the value the game reads;
 * answersNext when its line holds a second token, which answers the next question at once with
 * the token last read, the verdict word, that reads as 0.
 * @typedef {{echo: string, value: number, answersNext?: boolean}} Given
 */

// Right answers typed at the keyboard, the first of them a wrong one.
const byKeyboard = {
  start: (tab) => tab.press('Enter'),
  answer: async (tab, m, product) => {
    const value = m === 1 ? product + 1 : product;
    await tab.type(String(value));
    await tab.press('Enter');
    return { echo: String(value), value };
  },
};

// Plays from the start prompt to the exit prompt, then checks every line of the game against
// what the answers given call for, and returns the number of questions and the screen.
async function playWholeGame(tab, play = byKeyboard) {
  const top = texts.banner.length - 1;
  await play.start(tab);
  let { lines } = await nextQuestion(tab, 1);
  const asked = [];
  for (;;) {
    const m = waitingQuestion(lines);
    if (m === 0) break;
    // Answers that go wrong would never end the game.
    assert.ok(m <= 100, `still no end at question ${m}`);
    const [, , x, y] = texts.question.exec(lines.at(-1)).map(Number);
    const given = await play.answer(tab, m, x * y, `${m}. ${x} x ${y} =`);
    asked.push({ m, x, y, ...given });
    const answered = given.answersNext ? m + 1 : m;
    lines = await waitForScreen(tab, (l) => waitingQuestion(l) > answered || atExitPrompt(l),
      `what follows question ${answered}`);
    if (given.answersNext) {
      const next = lines.find((line) => line.startsWith(`${m + 1}. `));
      const [, , nx, ny] = /^(\d+)\. (\d+) x (\d+) = /.exec(next).map(Number);
      asked.push({ m: m + 1, x: nx, y: ny, echo: null, value: 0 });
    }
  }

  const expected = lines.slice(0, top).concat(['', '']);
  let score = 0;
  let errors = 0;
  for (const { m, x, y, echo, value } of asked) {
    const verdictLine = lines[expected.length + (echo === null ? 0 : 1)];
    let verdict = texts.wrong(x, y);
    if (value === x * y) {
      const word = Object.keys(texts.points).find((w) => verdictLine.endsWith(w));
      assert.ok(word, `a right answer to question ${m} gets a verdict: ${verdictLine}`);
      verdict = word;
      score += texts.points[word];
    } else {
      score += texts.wrongPoints;
      errors += 1;
    }
    if (echo === null) {
      expected.push(`${m}. ${x} x ${y} = ${verdict}`);
    } else {
      expected.push(`${m}. ${x} x ${y} = ${echo}`, verdict);
    }
    if (score >= texts.goal) {
      assert.equal(m, asked.length, 'the game ends once the goal is reached');
    }
  }
  assert.ok(score >= texts.goal, `the game ended at ${score} points`);
  const times = texts.times.exec(lines.at(-4));
  assert.ok(times, `the time line: ${lines.at(-4)}`);
  // The total is rounded to a tenth; the average is cut to whole milliseconds, then rounded to
  // a hundredth.
  const [total, average] = [Number(times[1]), Number(times[2])];
  assert.ok(Math.abs(average * asked.length - total) <= 0.05 + asked.length * 0.006 + 1e-9,
    `total ${total} and average ${average} of ${asked.length} answers agree`);
  expected.push('', texts.won, texts.asked(asked.length));
  if (errors > 0) expected.push(texts.errors(errors));
  expected.push(lines.at(-4), ...texts.exitPrompt);
  assert.deepEqual(lines, expected);
  return { count: asked.length, lines };
}

// A copy of the page in pageDir, in a folder of its own.
function copyOfPage(pageDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-page-'));
  fs.cpSync(pageDir, dir, { recursive: true });
  return dir;
}

// A copy of the page in pageDir as its next build: two of its files changed, and its worker
// written anew as the build writes it, by the build's own script.
function nextBuild(pageDir, cmake, workerScript) {
  const dir = copyOfPage(pageDir);
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</title>', ' 2</title>'));
  fs.appendFileSync(path.join(dir, 'page.js'), 'globalThis.nextBuild = 2;\n');
  execFileSync(cmake, [`-DPAGE_DIR=${dir}`, '-P', workerScript]);
  return dir;
}

// The names of the files the page's service worker keeps, by the name of each set it keeps.
function keptFiles(tab) {
  return tab.evaluate(async () => {
    const files = {};
    for (const name of await caches.keys()) {
      const requests = await (await caches.open(name)).keys();
      files[name] = requests.map((request) => new URL(request.url).pathname.slice(1)).sort();
    }
    return files;
  });
}

// Waits until the sets of files kept, by name, pass test.
function waitForKept(tab, test) {
  return waitFor(tab, keptFiles, test, 'files kept as expected');
}

// What the page keeps: every file of its folder but the worker, the icons in PNG, which only
// installing the page asks for, and the game's code as a script, which only a page without a
// worker asks for.
function pageFiles(dir) {
  return fs.readdirSync(dir)
    .filter((name) => !['sw.js', 'timesquiz-code.js'].includes(name) &&
      !/^icon-\d+\.png$/.test(name))
    .sort();
}

module.exports = {
  texts, types, serveFolder, stopServer, screen, status, paste, waitFor, waitForScreen, waitForStatus,
  atStartPrompt, atExitPrompt, waitingQuestion, nextQuestion, byKeyboard, playWholeGame, copyOfPage,
  nextBuild, keptFiles, waitForKept, pageFiles,
};
