// The web page played in headless Chromium as a player would: served as the README serves it,
// read off the terminal, typed at with the keyboard, tapped at on a phone's screen, listened to
// through the page's live region, and laid out at a phone's, a tablet's and a laptop's width.
// Usage: node play_web_test.js PAGE_DIR SERVE_MAIN_JS ARTEFACT_DIR
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, test } = require('node:test');
const { chromium } = require('playwright-core');
const { atRest, chromiumOptions } = require('./web_engines');
const {
  texts, screen, paste, waitForScreen, waitForStatus, waitingQuestion, nextQuestion,
  playWholeGame,
} = require('./web_page');

const [pageDir, serveMain, artefactDir] = process.argv.slice(2);
const { banner, bannerWords, points } = texts;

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

// Loads the page, returns once the start prompt is on the screen, and how long that took.
async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url);
  const atPrompt = (l) => l.length === banner.length && l.at(-2) === banner.at(-2);
  const lines = await waitForScreen(page, atPrompt, 'start prompt');
  return { lines, ms: Date.now() - started };
}

// What the page shows, once at rest, into the artefacts' folder.
async function picture(page, name) {
  await page.evaluate(atRest);
  await page.screenshot({ path: path.join(artefactDir, name) });
}

// The keys of the Russian layout that type the letters used here. The test's keyboard knows
// only the US layout and would insert other letters as text, without a key, as a phone's
// keyboard does; here they come as the key events of a desktop's keyboard.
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

// What the page's live region has said, a paragraph at a time, by the end of the next frame.
async function spokenLines(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => {
      requestAnimationFrame(resolve);
    });
    return [...document.querySelectorAll('#spoken p')].map((p) => p.textContent);
  });
}

// A whole game's screen as a screen reader should have heard it: the banner in words, then
// every line with text on it, the questions without what the player typed after them.
function heardOfScreen(lines) {
  const played = lines.slice(banner.length - 1).filter((line) => line !== '');
  return bannerWords.concat(played.map((line) => /^(\d+\. \d+ x \d+ =) /.exec(line)?.[1] ?? line));
}

// The live region must say what the game writes the moment it is written, before the player can
// answer it, not after a pause. The page hands each write to the terminal, which draws it in the
// next frame, and to the region in that same frame: so by the end of the frame after a question
// is written, the region holds it, and a region that lags behind the screen fails here.
async function heard(page, text) {
  const said = await spokenLines(page);
  if (!said.includes(text)) throw new Error(`not said at once: ${text}\nsaid: ${said.join(' | ')}`);
}

function keyOnScreen(page, name) {
  return page.getByRole('button', { name, exact: true });
}

async function tapKeys(page, names) {
  for (const name of names) await keyOnScreen(page, name).tap();
}

// Answers question m with taps on the keys on the screen alone, once the live region has said
// it: the first with a slip that Стереть erases, the second with a wrong product.
async function answerByTaps(page, m, product, asked) {
  await heard(page, asked);
  const value = m === 2 ? product + 1 : product;
  if (m === 1) await tapKeys(page, ['9', 'Стереть']);
  await tapKeys(page, [...String(value), 'Ввод (Enter)']);
  return { echo: String(value), value };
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

const byKeys = { start: (page) => page.keyboard.press('Enter'), answer };

// A new page at the game's first question, with the keyboard's focus in the terminal.
async function firstQuestion(page) {
  await openGame(page, url);
  await page.keyboard.press('Enter');
  return nextQuestion(page, 1);
}

let server = null;
let url = '';
let browser = null;

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  ({ server, url } = await startServer());
  browser = await chromium.launch(chromiumOptions);
});

after(async () => {
  await browser?.close();
  server?.kill();
});

// Each check has a page of its own, in a context of its own: at a laptop's size by default.
let context = null;

async function freshPage(options = { viewport: { width: 1000, height: 900 } }) {
  context = await browser.newContext(options);
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  return page;
}

afterEach(async () => {
  await context?.close();
  context = null;
});

// A phone, held upright, with a finger for a pointer.
const phone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };

test('banner and start prompt', async () => {
  const page = await freshPage();
  const { lines, ms } = await openGame(page, url);
  console.log(`start prompt ${ms} ms after the page was asked for`);
  assert.deepEqual(lines, banner);
  await picture(page, 'banner.png');
});

test('a whole game to the summary and the last Enter', async () => {
  const page = await freshPage();
  await openGame(page, url);
  const { count } = await playWholeGame(page, byKeys);
  console.log(`won after ${count} questions`);
  await picture(page, 'summary.png');
  await page.keyboard.press('Enter');
  const status = await waitForStatus(page);
  assert.match(status, /exit status 0\b/);
  assert.match(status, /^Вы выиграли!You won!/);
});

// Once a game is over its button has the focus, so that Enter starts the next one.
test('Enter after a game over starts a new game from its start prompt', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.press('Control+C');
  await waitForStatus(page);
  await page.keyboard.press('Enter');
  await waitForScreen(page, (l) => l.length === banner.length, 'start prompt');
  await page.keyboard.press('Enter');
  await nextQuestion(page, 1);
});

test('Ctrl+C at a question ends the game at once', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.type('1');
  await page.keyboard.press('Control+C');
  const status = await waitForStatus(page);
  assert.match(status, /exit status 2\b/);
  assert.match(status, /^Игра остановлена клавишами Ctrl\+C\.Stopped with Ctrl\+C\./);
  const lines = await screen(page);
  assert.match(lines.at(-1), /^1\. \d+ x \d+ = 1\^C$/);
});

test('Ctrl+D at the start of an answer ends the input', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.press('Control+D');
  const status = await waitForStatus(page);
  assert.match(status, /exit status 1\b/);
  assert.match(status, /^Ввод закончился \(Ctrl\+D\)\.The input ended/);
  const lines = await screen(page);
  assert.match(lines.at(-2), /^1\. \d+ x \d+ = $/);
  assert.equal(lines.at(-1), '');
});

// The game takes it a byte at a time, each blank skipped, with no wait between them.
test('a pasted line of ten thousand blanks and an answer', async () => {
  const page = await freshPage();
  const { x, y } = await firstQuestion(page);
  await paste(page, `${' '.repeat(10000)}${x * y}\n`);
  const lines = await waitForScreen(page, (l) => waitingQuestion(l) === 2, 'second question');
  assert.ok(Object.keys(points).includes(lines.at(-2)), `a right verdict: ${lines.at(-2)}`);
  await page.keyboard.press('Control+C');
  assert.match(await waitForStatus(page), /exit status 2\b/);
});

test('the banner said in words, by the page\'s own live region alone', async () => {
  const page = await freshPage();
  await page.goto(url);
  await waitForScreen(page, (l) => l.length === banner.length, 'start prompt');
  const said = await spokenLines(page);
  const speakers = await page.$$eval('[aria-live], [role=log], [role=status], [role=alert]',
    (elements) => elements.map((e) => e.id));
  // Ctrl+C at the start prompt ends the game too.
  await page.keyboard.press('Control+C');
  await waitForStatus(page);
  assert.deepEqual(said, bannerWords);
  assert.deepEqual(speakers, ['now-answer', 'status', 'spoken']);
});

test('a lost focus said over the terminal; a typed key or a click brings it back', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.click('h1');
  await page.waitForSelector('#focus-note', { state: 'visible' });
  assert.match(await page.textContent('#focus-note'), /не в игре.*not in the game/s);
  await picture(page, 'focus-lost.png');
  await page.keyboard.type('7');
  await page.waitForSelector('#focus-note', { state: 'hidden' });
  assert.ok(await page.evaluate(() => timesquizTest.terminalFocused()));
  await waitForScreen(page, (l) => /^1\. \d+ x \d+ = 7$/.test(l.at(-1)), 'the 7 typed');
  await page.click('h1');
  await page.click('#focus-note');
  await page.waitForSelector('#focus-note', { state: 'hidden' });
  await page.keyboard.type('8');
  await waitForScreen(page, (l) => /^1\. \d+ x \d+ = 78$/.test(l.at(-1)), 'the 8 typed');
  await page.keyboard.press('Control+C');
  await waitForStatus(page);
});

test('keys on a phone\'s screen, each named and big enough for a finger', async () => {
  const onPhone = await freshPage(phone);
  await openGame(onPhone, url);
  const names = [...'1234567890', 'Стереть', 'Ввод (Enter)', 'Стоп (Ctrl+C)'];
  for (const name of names) {
    const box = await keyOnScreen(onPhone, name).boundingBox();
    assert.ok(box, `the key ${name} is shown`);
    assert.ok(box.width >= 48 && box.height >= 48, `the key ${name} is ${box.width}x${box.height}`);
    assert.ok(box.y + box.height <= 844, `the key ${name} is on the screen`);
  }
  await picture(onPhone, 'phone.png');
});

test('a whole game by taps alone, each question said as it appears', async () => {
  const onPhone = await freshPage(phone);
  await openGame(onPhone, url);
  const { count, lines } = await playWholeGame(onPhone,
    { start: (p) => keyOnScreen(p, 'Ввод (Enter)').tap(), answer: answerByTaps });
  console.log(`won by taps after ${count} questions`);
  const said = await spokenLines(onPhone);
  const keyboardUp = await onPhone.evaluate(() => timesquizTest.terminalFocused());
  await picture(onPhone, 'phone-summary.png');
  await keyOnScreen(onPhone, 'Ввод (Enter)').tap();
  const status = await waitForStatus(onPhone);
  assert.deepEqual(said, heardOfScreen(lines));
  // A tap on a key must not bring up the system's keyboard over the keys.
  assert.equal(keyboardUp, false);
  assert.match(status, /exit status 0\b/);
  assert.match(status, /^Вы выиграли!/);
});

test('answers from a phone\'s keyboard: text without keys, and its Enter', async () => {
  const onPhone = await freshPage(phone);
  // The game on the screen is a new one, started by a tap once the first is over.
  await openGame(onPhone, url);
  await keyOnScreen(onPhone, 'Стоп (Ctrl+C)').tap();
  await waitForStatus(onPhone);
  await onPhone.getByRole('button', { name: /^Новая игра/ }).tap();
  await waitForScreen(onPhone, (l) => l.length === banner.length, 'start prompt');
  // A tap on the terminal brings up the system's keyboard.
  await onPhone.tap('#terminal');
  assert.ok(await onPhone.evaluate(() => timesquizTest.terminalFocused()));
  const cdp = await context.newCDPSession(onPhone);
  const imeKey = (type) => cdp.send('Input.dispatchKeyEvent',
    { type, key: 'Unidentified', windowsVirtualKeyCode: 229 });
  const insert = (text) => cdp.send('Input.insertText', { text });
  // An input method's Enter: a line break, after a keydown of code 229.
  const imeEnter = async () => {
    await imeKey('rawKeyDown');
    await insert('\n');
    await imeKey('keyUp');
  };
  await imeEnter();
  const first = await nextQuestion(onPhone, 1);
  await imeKey('rawKeyDown');
  await insert(String(first.x * first.y));
  await imeKey('keyUp');
  await imeEnter();
  // Dictation's text comes alone; the keyboard's Enter as a key.
  const second = await nextQuestion(onPhone, 2);
  await insert(String(second.x * second.y));
  await onPhone.keyboard.press('Enter');
  const { lines } = await nextQuestion(onPhone, 3);
  const [answered1, verdict1, answered2, verdict2] = lines.slice(-5, -1);
  assert.equal(answered1, `1. ${first.x} x ${first.y} = ${first.x * first.y}`);
  assert.equal(answered2, `2. ${second.x} x ${second.y} = ${second.x * second.y}`);
  assert.ok(verdict1 in points && verdict2 in points, `right verdicts: ${verdict1}, ${verdict2}`);
  await cdp.detach();
  await keyOnScreen(onPhone, 'Стоп (Ctrl+C)').tap();
  const status = await waitForStatus(onPhone);
  assert.match(status, /exit status 2\b/);
  assert.match(status, /^Игра остановлена кнопкой «Стоп»\./);
});

// Phones upright and sideways, a tablet, a laptop.
const screens = [
  [320, 568, true], [390, 844, true], [844, 390, true], [820, 1180, true], [1366, 768, false],
];
for (const [width, height, touch] of screens) {
  test(`the start prompt on one screen ${width}x${height}`, async () => {
    const sized = await freshPage({
      viewport: { width, height }, isMobile: touch, hasTouch: touch,
    });
    await openGame(sized, url);
    // The terminal draws what it holds a frame later.
    await sized.waitForFunction((prompt) => document.querySelector('.xterm-rows').textContent
      .includes(prompt), texts.startPrompt);
    // A phone's browser widens its window to a page too wide for it, so the window's size is
    // the one asked for, not the one it reports.
    const seen = await sized.evaluate(([width, height]) => {
      const inside = (element) => {
        const box = element.getBoundingClientRect();
        return box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
      };
      const terminal = document.getElementById('terminal');
      const firstRow = document.querySelector('.xterm-rows > div');
      const keys = document.getElementById('keypad');
      return {
        pageWidth: document.documentElement.scrollWidth,
        terminalInside: inside(terminal),
        terminalScrolls: terminal.scrollWidth > terminal.clientWidth,
        firstRow: firstRow.textContent.trimEnd(),
        firstRowInside: inside(firstRow),
        keysInside: !keys || keys.hidden ? null : inside(keys),
      };
    }, [width, height]);
    await picture(sized, `screen-${width}.png`);
    assert.ok(seen.pageWidth <= width, `the page is ${seen.pageWidth} px wide`);
    assert.ok(seen.terminalInside, 'the terminal is inside the screen');
    assert.equal(seen.terminalScrolls, false, 'the terminal does not scroll sideways');
    assert.equal(seen.firstRow, banner[0]);
    assert.ok(seen.firstRowInside, 'the banner\'s first row is on the screen');
    assert.equal(seen.keysInside, touch ? true : null, 'the keys are on the screen');
  });
}
