// The web page played in headless Chromium as a player would: served with the headers it needs,
// read off the terminal, typed at with the keyboard.
// Usage: node play_web_test.js PAGE_DIR SERVE_MAIN_JS ARTEFACT_DIR
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const [pageDir, serveMain, artefactDir] = process.argv.slice(2);

const banner = [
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
];

// The points for each verdict on a right answer; a wrong one costs 10.
const points = { Восхитительно: 5, Отлично: 3, Хорошо: 2, Верно: 1 };

const results = [];
async function check(name, body) {
  try {
    await body();
    results.push([name, true]);
    console.log(`ok: ${name}`);
  } catch (error) {
    results.push([name, false]);
    console.log(`FAILED: ${name}\n${error.stack}`);
  }
}

// Serves the page as the README does, on a port of the system's choosing.
function startServer() {
  const server = spawn(process.execPath, [serveMain, '-n', '-l', 'tcp://127.0.0.1:0', pageDir], {
    env: { ...process.env, NO_UPDATE_CHECK: '1' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const address = /Accepting connections at (http:\/\/\S+)/.exec(seen);
      if (address) resolve({ server, url: address[1] });
    });
    server.on('exit', (code) => reject(new Error(`serve exited with ${code}: ${seen}`)));
  });
}

// The terminal's lines down to the cursor's, each without its trailing blanks.
async function screen(page) {
  return page.evaluate(() => {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
    while (lines.length > buffer.baseY + buffer.cursorY + 1) lines.pop();
    return lines;
  });
}

// Waits until the screen passes test, and returns it.
async function waitForScreen(page, test, what) {
  const until = Date.now() + 20000;
  for (;;) {
    const lines = await screen(page);
    if (test(lines)) return lines;
    if (Date.now() > until) throw new Error(`no ${what} on the screen:\n${lines.join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

async function waitForStatus(page) {
  await page.waitForFunction(() => /exit status \d/.test(statusLine.textContent));
  return page.textContent('#status');
}

// Loads the page, returns once the start prompt is on the screen, and how long that took.
async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url);
  const atPrompt = (l) => l.length === banner.length && l.at(-2) === banner.at(-2);
  const lines = await waitForScreen(page, atPrompt, 'start prompt');
  return { lines, ms: Date.now() - started };
}

const question = /^(\d+)\. (\d+) x (\d+) = $/;
const exitPrompt = ['', 'Нажмите Enter для для выхода', ''];

function atExitPrompt(lines) {
  return exitPrompt.every((line, i) => lines.at(i - exitPrompt.length) === line);
}

// The number of the question waiting for an answer at the end of the screen, or 0.
function waitingQuestion(lines) {
  const match = question.exec(lines.at(-1));
  return match ? Number(match[1]) : 0;
}

// The keys of the Russian layout that type the letters used here. The test's keyboard knows
// only the US layout and would insert other letters as text, without a key, which xterm leaves
// to the screen reader in its screen-reader mode.
const russianKeys = { с: 'KeyC', о: 'KeyJ', р: 'KeyH', к: 'KeyR' };

async function typeRussian(page, text) {
  const cdp = await page.context().newCDPSession(page);
  for (const letter of text) {
    const code = russianKeys[letter];
    const key = { key: letter, code, windowsVirtualKeyCode: code.charCodeAt(3) };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: letter, ...key });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
  }
  await cdp.detach();
}

async function paste(page, text) {
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector('.xterm-helper-textarea')
      .dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

// Answers question m as a player would, and says what the game reads as the answer. The first
// answer is a word in Cyrillic run into the product, one token that is no number; the second is
// typed with a slip that Backspace erases; the third is pasted with a second number on its line,
// so that the line end left over answers the fourth at once with the last token, the verdict
// word, which reads as 0.
async function answer(page, m, product) {
  if (m === 1) {
    await typeRussian(page, 'сорок');
    await page.keyboard.type(String(product));
    await page.keyboard.press('Enter');
    return { echo: `сорок${product}`, value: 0 };
  }
  if (m === 2) {
    await page.keyboard.type('9');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(String(product));
    await page.keyboard.press('Enter');
    return { echo: String(product), value: product };
  }
  if (m === 3) {
    await paste(page, `${product} 7\n`);
    return { echo: `${product} 7`, value: product, answersNext: true };
  }
  await page.keyboard.type(String(product));
  await page.keyboard.press('Enter');
  return { echo: String(product), value: product };
}

// Waits for question n at the end of the screen and returns its operands.
async function nextQuestion(page, n) {
  const lines = await waitForScreen(page, (l) => waitingQuestion(l) === n, `question ${n}`);
  const [, , x, y] = question.exec(lines.at(-1)).map(Number);
  return { x, y, lines };
}

// Starts a new game from the button, which has the focus once a game is over, and answers the
// start prompt.
async function newGameToFirstQuestion(page) {
  await page.keyboard.press('Enter');
  await waitForScreen(page, (l) => l.length === banner.length, 'start prompt');
  await page.keyboard.press('Enter');
  return nextQuestion(page, 1);
}

// Plays from the start prompt to the exit prompt, then checks every line of the game against
// what the answers given call for.
async function playWholeGame(page) {
  const top = banner.length - 1;
  await page.keyboard.press('Enter');
  let { lines } = await nextQuestion(page, 1);
  const asked = [];
  for (;;) {
    const m = waitingQuestion(lines);
    if (m === 0) break;
    const [, , x, y] = question.exec(lines.at(-1)).map(Number);
    const given = await answer(page, m, x * y);
    asked.push({ m, x, y, ...given });
    const answered = given.answersNext ? m + 1 : m;
    lines = await waitForScreen(page, (l) => waitingQuestion(l) > answered || atExitPrompt(l),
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
    let verdict = `!!! - неправильно (${x} x ${y} = ${x * y})`;
    if (value === x * y) {
      const word = Object.keys(points).find((w) => verdictLine.endsWith(w));
      assert.ok(word, `a right answer to question ${m} gets a verdict: ${verdictLine}`);
      verdict = word;
      score += points[word];
    } else {
      score -= 10;
      errors += 1;
    }
    if (echo === null) {
      expected.push(`${m}. ${x} x ${y} = ${verdict}`);
    } else {
      expected.push(`${m}. ${x} x ${y} = ${echo}`, verdict);
    }
    if (score >= 50) assert.equal(m, asked.length, 'the game ends once the score reaches 50');
  }
  assert.ok(score >= 50, `the game ended at ${score} points`);
  const times = /^Общее время: (\d+\.\d) сек\., среднее (\d+\.\d\d) сек\.$/.exec(lines.at(-4));
  assert.ok(times, `the time line: ${lines.at(-4)}`);
  // The total is rounded to a tenth; the average is cut to whole milliseconds, then rounded to
  // a hundredth.
  const [total, average] = [Number(times[1]), Number(times[2])];
  assert.ok(Math.abs(average * asked.length - total) <= 0.05 + asked.length * 0.006 + 1e-9,
    `total ${total} and average ${average} of ${asked.length} answers agree`);
  expected.push('', 'Ура!!! Вы выиграли!', `Всего было задано вопросов: ${asked.length}`);
  if (errors > 0) expected.push(`Неправильных ответов: ${errors}`);
  expected.push(lines.at(-4), ...exitPrompt);
  assert.deepEqual(lines, expected);
  return asked.length;
}

async function main() {
  fs.mkdirSync(artefactDir, { recursive: true });
  const { server, url } = await startServer();
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    chromiumSandbox: false,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
    page.on('pageerror', (error) => console.log(`page error: ${error.message}`));

    await check('banner and start prompt', async () => {
      const { lines, ms } = await openGame(page, url);
      console.log(`start prompt ${ms} ms after the page was asked for`);
      assert.deepEqual(lines, banner);
      await page.screenshot({ path: path.join(artefactDir, 'banner.png') });
    });

    // Emscripten's runtime lists the workers that run threads of the program.
    await check('the game and the operand source on two threads', async () => {
      assert.equal(await page.evaluate(() => game.module.PThread.runningWorkers.length), 2);
    });

    await check('a whole game to the summary and the last Enter', async () => {
      const count = await playWholeGame(page);
      console.log(`won after ${count} questions`);
      await page.screenshot({ path: path.join(artefactDir, 'summary.png') });
      await page.keyboard.press('Enter');
      assert.match(await waitForStatus(page), /exit status 0\b/);
    });

    await check('Ctrl+C at a question ends the game at once', async () => {
      await newGameToFirstQuestion(page);
      await page.keyboard.type('1');
      await page.keyboard.press('Control+C');
      assert.match(await waitForStatus(page), /exit status 2\b/);
      const lines = await screen(page);
      assert.match(lines.at(-1), /^1\. \d+ x \d+ = 1\^C$/);
    });

    await check('Ctrl+D at the start of an answer ends the input', async () => {
      await newGameToFirstQuestion(page);
      await page.keyboard.press('Control+D');
      assert.match(await waitForStatus(page), /exit status 1\b/);
      const lines = await screen(page);
      assert.match(lines.at(-2), /^1\. \d+ x \d+ = $/);
      assert.equal(lines.at(-1), '');
    });

    // More than the game's input holds at once: the page hands it on as the game reads.
    await check('a pasted line longer than the input ring', async () => {
      const { x, y } = await newGameToFirstQuestion(page);
      await paste(page, `${' '.repeat(10000)}${x * y}\n`);
      const lines = await waitForScreen(page, (l) => waitingQuestion(l) === 2, 'second question');
      assert.ok(Object.keys(points).includes(lines.at(-2)), `a right verdict: ${lines.at(-2)}`);
      await page.keyboard.press('Control+C');
      assert.match(await waitForStatus(page), /exit status 2\b/);
    });
  } finally {
    await browser.close();
    server.kill();
  }
  const failed = results.filter(([, ok]) => !ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.log(error.stack);
  process.exitCode = 1;
});
