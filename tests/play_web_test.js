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

// The terminal's lines, trailing blanks dropped, and the last one where the cursor is.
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
  await page.waitForFunction(() => /exit status \d/.test(document.getElementById('status').textContent));
  return page.textContent('#status');
}

// Loads the page, returns once the start prompt is on the screen, and how long that took.
async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url);
  const lines = await waitForScreen(page, (l) => l.length >= banner.length && l[banner.length - 2] === banner.at(-2), 'start prompt');
  return { lines, ms: Date.now() - started };
}

const question = /^(\d+)\. (\d+) x (\d+) = $/;

// Waits for question number n at the end of the screen and returns its operands.
async function nextQuestion(page, n) {
  const lines = await waitForScreen(page, (l) => question.test(l.at(-1)) && l.at(-1).startsWith(`${n}. `), `question ${n}`);
  const [, , x, y] = question.exec(lines.at(-1));
  return { x: Number(x), y: Number(y), lines };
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
