// What the browser tests of the web page share: the game's texts they expect, Chromium, and the
// page read through its test hook, window.timesquizTest.
'use strict';

const { chromium } = require('playwright-core');

// The game's own texts, written out here as the tests expect them.
const texts = {
  banner: [
    '╔══════════════════════════════════════════════════════════╗',
    '║ Проверка знания таблицы умножения                        ║',
    '║                                                          ║',
    '║ Версия 1.0                                               ║',
    '╟──────────────────────────────────────────────────────────╢',
    '║ Задача - решать предложенные примеры и набрать 50 баллов ║',
    '╚══════════════════════════════════════════════════════════╝',
    '',
    'Начинаем?',
    'Нажмите Enter для продолжения или Ctrl+C для выхода',
    '',
  ],
  // The banner and the start prompt as a screen reader should say them: in words, without the
  // frame.
  bannerWords: [
    'Проверка знания таблицы умножения',
    'Версия 1.0',
    'Задача - решать предложенные примеры и набрать 50 баллов',
    'Начинаем?',
    'Нажмите Enter для продолжения или Ctrl+C для выхода',
  ],
  startPrompt: 'Нажмите Enter для продолжения или Ctrl+C для выхода',
  question: /^(\d+)\. (\d+) x (\d+) = $/,
  // The points for each verdict on a right answer; a wrong one costs 10.
  points: { Восхитительно: 5, Отлично: 3, Хорошо: 2, Верно: 1 },
  wrong: (x, y) => `!!! - неправильно (${x} x ${y} = ${x * y})`,
  won: 'Ура!!! Вы выиграли!',
  asked: (count) => `Всего было задано вопросов: ${count}`,
  errors: (count) => `Неправильных ответов: ${count}`,
  times: /^Общее время: (\d+\.\d) сек\., среднее (\d+\.\d\d) сек\.$/,
  exitPrompt: ['', 'Нажмите Enter для для выхода', ''],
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
