// What the browser tests of the web page share: the game's texts they expect, Chromium, and the
// page read through its test hook, window.timesquizTest.
'use strict';

const { chromium } = require('playwright-core');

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
  // The points for each verdict on a right answer; a wrong one costs data.wrongPoints.
  points: Object.fromEntries(data.grades.map(({ word, points }) => [word, points])),
  wrong: (x, y) => filled(data.wrong, { x, y, product: x * y }),
  won: linesOf(data.won).at(-1),
  asked: (count) => filled(data.asked.slice(1), { asked: count }),
  errors: (count) => filled(data.wrongCount.slice(1), { wrong: count }),
  times: patternOf(data.times.slice(1),
    { total: decimals(data.totalDecimals), average: decimals(data.averageDecimals) }),
  exitPrompt: linesOf(data.exitPrompt).slice(1),
};

const launchOptions = {
  executablePath: '/usr/bin/chromium',
  chromiumSandbox: false,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};

function launch() {
  return chromium.launch(launchOptions);
}

// A new page of a browser or a context, whose errors are shown in the test's log.
async function newPage(browserOrContext, options) {
  const page = await browserOrContext.newPage(options);
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  return page;
}

// The terminal's lines down to the cursor's, each without its trailing blanks; none while the
// page is loading.
async function screen(page) {
  return page.evaluate(() => timesquizTest.lines()).catch(() => []);
}

async function status(page) {
  return page.evaluate(() => timesquizTest.status()).catch(() => '');
}

// Waits until the screen passes test, and returns it.
async function waitForScreen(page, test, what) {
  const until = Date.now() + 20000;
  for (;;) {
    const lines = await screen(page);
    if (test(lines)) return lines;
    if (Date.now() > until) {
      const said = await status(page);
      throw new Error(`no ${what} on the screen:\n${lines.join('\n')}\nstatus: ${said}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Waits for the page to say how a game ended, and returns what it says.
async function waitForStatus(page) {
  await page.waitForFunction(() => /exit status \d/.test(globalThis.timesquizTest?.status()));
  return status(page);
}

module.exports = { texts, launchOptions, launch, newPage, screen, status, waitForScreen,
  waitForStatus };
