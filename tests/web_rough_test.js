// The web page in Chromium under a child's and a careless hand: a pasted line of 200,000
// characters and a pasted megabyte of lines, the space bar, Backspace over a wrapped row, pasted
// control sequences, a double tap on the new-game button, five tabs opened together, and the
// edges of line editing, a line half typed at the stop among them. The figures of the pastes (time,
// memory) are printed, never timed.
// Usage: node web_rough_test.js PAGE_DIR ARTEFACT_DIR
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, test } = require('node:test');
const { atRest, openEngine } = require('./web_engines');
const {
  texts, serveFolder, stopServer, paste, waitForScreen, waitForStatus, atStartPrompt,
  waitingQuestion, nextQuestion,
} = require('./web_page');

const [pageDir, artefactDir] = process.argv.slice(2);

let engine = null;
let server = null;
let url = '';

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  engine = await openEngine('chromium');
  server = await serveFolder({ root: pageDir });
  url = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  await engine?.close();
  if (server) await stopServer(server);
});

afterEach(() => engine.closeTabs());

const phone = { width: 390, height: 844, touch: true };

// Each check has a page of its own, in a browser context of its own, at a laptop's size unless
// told; Playwright's page, for what only Chromium can do.
async function freshPage(size) {
  return (await engine.newTab(size)).page;
}

// A new page at the game's first question, with the keyboard's focus in the terminal.
async function firstQuestion(page) {
  await page.goto(url);
  await waitForScreen(page, atStartPrompt, 'start prompt');
  await page.keyboard.press('Enter');
  return nextQuestion(page, 1);
}

// The answer shown large after the question, once the next frame has drawn it.
function answerShown(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => {
      requestAnimationFrame(resolve);
    });
    return document.getElementById('now-answer').textContent;
  });
}

// What the live region holds, an entry for each write it keeps, by the end of the next frame.
function spokenEntries(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => {
      requestAnimationFrame(resolve);
    });
    return [...document.querySelectorAll('#spoken > *')].map((said) => said.textContent);
  });
}

const megabyte = 1024 * 1024;

// The page's memory as its renderer holds it: the JavaScript heap after a collection and the
// document's nodes, from Chromium itself, and the resident memory of the browser's renderers.
async function memory(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  const metric = (name) => metrics.find((m) => m.name === name).value;
  const whole = await engine.browser.newBrowserCDPSession();
  const { processInfo } = await whole.send('SystemInfo.getProcessInfo');
  await whole.detach();
  let residentKb = 0;
  for (const { id } of processInfo.filter((p) => p.type === 'renderer')) {
    const status = fs.readFileSync(`/proc/${id}/status`, 'utf8');
    residentKb += Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0);
  }
  return { heap: metric('JSHeapUsedSize'), nodes: metric('Nodes'), resident: residentKb * 1024 };
}

function sayMemory(what, before, after) {
  const mb = (bytes) => (bytes / megabyte).toFixed(1);
  console.log(`# ${what}: heap ${mb(before.heap)} -> ${mb(after.heap)} MB, renderers ` +
    `${mb(before.resident)} -> ${mb(after.resident)} MB, nodes ${before.nodes} -> ${after.nodes}`);
}

// A paste is bound to cost what it adds: the memory a faulty page took grew by gigabytes.
const pasteGrowthMb = 100;

function assertGrowth(before, after) {
  for (const part of ['heap', 'resident']) {
    const grown = (after[part] - before[part]) / megabyte;
    assert.ok(grown < pasteGrowthMb, `the ${part} grew by ${grown.toFixed(1)} MB`);
  }
}

test('a pasted line of 200,000 characters is echoed and graded, its memory bounded', async () => {
  const page = await freshPage();
  const { x, y } = await firstQuestion(page);
  const answer = `${'0'.repeat(200000 - String(x * y).length)}${x * y}`;
  // How often the answer shown after the large question changes: a faulty page rewrote it at
  // every character of a paste.
  await page.evaluate(() => {
    window.answerChanges = 0;
    new MutationObserver((changes) => {
      window.answerChanges += changes.length;
    }).observe(document.getElementById('now-answer'), { childList: true, characterData: true,
      subtree: true });
  });
  const before = await memory(page);
  const started = Date.now();
  await paste(page, `${answer}\n`);
  const lines = await waitForScreen(page, (l) => waitingQuestion(l) === 2, 'second question');
  const ms = Date.now() - started;
  const after = await memory(page);
  console.log(`# the long line taken in ${ms} ms`);
  sayMemory('the long line', before, after);
  await spokenEntries(page);
  const changes = await page.evaluate(() => window.answerChanges);
  assert.ok(changes <= 2, `the answer shown changed ${changes} times`);
  assert.ok(lines.at(-2) in texts.points, `a right verdict: ${lines.at(-2)}`);
  // The echo's last row ends with the product, the rows before it with the zeros.
  const echoEnd = lines.at(-3);
  assert.ok(echoEnd.endsWith(String(x * y)), `the echo ends with the product: ${echoEnd}`);
  assert.match(lines.at(-4), /^0{64}$/);
  const shown = await page.evaluate(() => document.getElementById('now-answer').textContent);
  assert.equal(shown, '', 'the answer line is empty at the next question');
  assertGrowth(before, after);
});

test('a pasted megabyte of lines is graded line by line, the region keeps a tail, a key follows',
  async () => {
    const page = await freshPage();
    await firstQuestion(page);
    // Each answer is wrong: the game goes on through every line.
    const count = Math.floor(megabyte / '-100\n'.length);
    const before = await memory(page);
    const started = Date.now();
    await paste(page, '-100\n'.repeat(count));
    const lines = await waitForScreen(page, (l) => waitingQuestion(l) === count + 1,
      `question ${count + 1}`);
    const ms = Date.now() - started;
    const after = await memory(page);
    console.log(`# a megabyte of ${count} lines taken in ${ms} ms`);
    sayMemory('the megabyte of lines', before, after);
    // The echo of the lines comes first, as a console's does; then each question with its verdict
    // on its line, as far back as the terminal keeps.
    const answered = lines.slice(0, -1).filter((line) => /^\d+\. /.test(line));
    assert.ok(answered.length > 900, `${answered.length} questions kept on the terminal`);
    for (const line of answered) {
      const [, m, x, y] = /^(\d+)\. (\d+) x (\d+) = /.exec(line).map(Number);
      assert.equal(line, `${m}. ${x} x ${y} = ${texts.wrong(x, y)}`);
    }
    assert.equal(Number(/^(\d+)\. /.exec(answered.at(-1))[1]), count);
    const meter = await page.evaluate(() => document.querySelector('#score .points').textContent);
    assert.equal(meter, `${count * texts.wrongPoints} / ${texts.goal}`);
    const said = await spokenEntries(page);
    assert.ok(said.length <= 200, `the live region keeps ${said.length} writes`);
    assert.match(said.at(-1), new RegExp(`^${count + 1}\\. \\d+ x \\d+ =$`));
    assert.equal(said.at(-2), texts.wrong(...answered.at(-1).match(/(\d+) x (\d+)/).slice(1)));
    assertGrowth(before, after);
    assert.ok(after.nodes - before.nodes < 2000, `the page grew by ${after.nodes - before.nodes}` +
      ' nodes');
    const typed = Date.now();
    await page.keyboard.type('7');
    await waitForScreen(page, (l) => / = 7$/.test(l.at(-1)), 'the 7 typed');
    console.log(`# the key after it echoed in ${Date.now() - typed} ms`);
  });

test('the space bar types one blank, on the terminal and in the answer shown', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.type('a b');
  const lines = await waitForScreen(page, (l) => /= a/.test(l.at(-1)), 'the line typed');
  assert.match(lines.at(-1), /^1\. \d+ x \d+ = a b$/);
  assert.equal(await answerShown(page), 'a b');
});

// The question's row holds 64 columns: 60 nines run over onto the next row.
test('Backspace erases across a wrapped row, and nothing before the line', async () => {
  const page = await freshPage();
  const { lines: asked } = await firstQuestion(page);
  const question = asked.at(-1).trimEnd();
  await page.keyboard.press('Backspace');
  await page.keyboard.type('9'.repeat(60));
  await waitForScreen(page, (l) => l.at(-1).endsWith('9') && l.at(-2).startsWith(question),
    'the nines over two rows');
  for (let i = 0; i < 60; ++i) await page.keyboard.press('Backspace');
  let lines = await waitForScreen(page, (l) => l.at(-1).trimEnd() === question,
    'the question alone');
  // The screen as it was when the question was asked: the question's own operands may be nines.
  assert.deepEqual(lines, asked);
  await page.keyboard.press('Backspace');
  await page.keyboard.type('5');
  lines = await waitForScreen(page, (l) => l.at(-1) === `${question} 5`, 'a 5 after the question');
  assert.equal(lines.at(-2), '');
});

test('Backspace before anything is typed leaves the question whole', async () => {
  const page = await freshPage();
  const { lines: asked } = await firstQuestion(page);
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Backspace');
  await page.keyboard.type('1');
  const lines = await waitForScreen(page, (l) => l.at(-1).endsWith('1'), 'the 1 typed');
  assert.equal(lines.at(-1), `${asked.at(-1)}1`);
});

// The caret notation a console's echo uses: ^[ for the escape that a C1 control stands for.
test('pasted control sequences show as text and leave the screen as it was', async () => {
  const page = await freshPage();
  const { lines: asked } = await firstQuestion(page);
  await paste(page, '\u009b2J\u009d8;;https://example.com/\u009clink\u009d8;;\u009c\tx');
  const echo = '^[[2J^[]8;;https://example.com/^[\\link^[]8;;^[\\^Ix';
  const lines = await waitForScreen(page, (l) => l.at(-1).endsWith('x'), 'the paste echoed');
  assert.deepEqual(lines, [...asked.slice(0, -1), `${asked.at(-1)}${echo}`]);
  const links = await page.evaluate(() => document.querySelectorAll('.xterm a, .xterm ' +
    '.xterm-underline-5').length);
  assert.equal(links, 0);
  await page.evaluate(atRest);
  await page.screenshot({ path: path.join(artefactDir, 'rough-controls.png') });
  // Backspace takes each shown character back whole: ^I, then the rest up to the question.
  for (let i = 0; i < 2; ++i) await page.keyboard.press('Backspace');
  await waitForScreen(page, (l) => l.at(-1).endsWith('^[\\'), 'x and ^I erased');
  await paste(page, '\x7f'.repeat(40));
  await waitForScreen(page, (l) => l.at(-1) === asked.at(-1), 'the question alone');
});

// The line goes to the game without a line end, and the game reads on into the next: a 0 sent
// with Ctrl+D and the product after it are one answer, the product, where a line end added would
// make the 0 an answer of its own.
test('Ctrl+D within a line sends the line as it stands, without a line end', async () => {
  const page = await freshPage();
  let { x, y, lines: asked } = await firstQuestion(page);
  // 0 is asked once in a game at most: a product of 0 is answered, and the next one taken.
  if (x * y === 0) {
    await page.keyboard.type('0');
    await page.keyboard.press('Enter');
    ({ x, y, lines: asked } = await nextQuestion(page, 2));
  }
  await page.keyboard.type('0');
  await page.keyboard.press('Control+D');
  await page.keyboard.type(String(x * y));
  await page.keyboard.press('Enter');
  const lines = await waitForScreen(page, (l) => waitingQuestion(l) > waitingQuestion(asked),
    'the next question');
  assert.equal(lines.at(-3), `${asked.at(-1)}0${x * y}`);
  assert.ok(lines.at(-2) in texts.points, `a right verdict: ${lines.at(-2)}`);
});

test('a new game\'s live region holds the new game alone', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.press('Control+C');
  await waitForStatus(page);
  await page.keyboard.press('Enter');
  await waitForScreen(page, atStartPrompt, 'start prompt');
  const said = await spokenEntries(page);
  const banner = texts.bannerWords.join('');
  assert.equal(said.join(''), banner);
});

// A line left half typed when a game is stopped goes with the question, so that the words of
// how the game ended stand alone; and it is not the next game's: the answer shown large would
// begin with the old digits, and the game would read them.
test('a line half typed at the stop is gone, and the new game\'s starts empty', async () => {
  const page = await freshPage();
  await firstQuestion(page);
  await page.keyboard.type('12');
  assert.equal(await answerShown(page), '12');
  await page.keyboard.press('Control+C');
  await waitForStatus(page);
  assert.equal(await answerShown(page), '');
  await page.keyboard.press('Enter');
  await waitForScreen(page, atStartPrompt, 'start prompt');
  await page.keyboard.type('3');
  const lines = await waitForScreen(page, (l) => l.at(-1) === '3', 'the 3 typed');
  assert.equal(lines.at(-2), texts.startPrompt);
  assert.equal(await answerShown(page), '3');
});

// The region is filled in the frame after a write, and the terminal draws the write in that frame:
// so whenever the region says a question, the terminal's buffer holds it already, whatever the
// player has typed after it since.
test('each write is in the terminal\'s buffer in the frame that says it', async () => {
  const page = await freshPage();
  await page.goto(url);
  await waitForScreen(page, atStartPrompt, 'start prompt');
  await page.evaluate(() => {
    window.saidWithScreen = [];
    new MutationObserver((changes) => {
      const lines = timesquizTest.lines();
      for (const said of changes.flatMap((change) => [...change.addedNodes])) {
        window.saidWithScreen.push({ said: said.textContent, lines });
      }
    }).observe(document.getElementById('spoken'), { childList: true });
  });
  await page.keyboard.press('Enter');
  for (const n of [1, 2, 3]) {
    const { x, y } = await nextQuestion(page, n);
    await page.keyboard.type(String(x * y));
    await page.keyboard.press('Enter');
  }
  await nextQuestion(page, 4);
  await spokenEntries(page);
  const seen = await page.evaluate(() => window.saidWithScreen);
  const questions = seen.filter(({ said }) => /^\d+\. \d+ x \d+ =$/.test(said));
  assert.equal(questions.length, 4, JSON.stringify(seen.map(({ said }) => said)));
  for (const { said, lines } of questions) {
    assert.ok(lines.some((line) => line.startsWith(`${said} `)),
      `the screen when the region said ${said}:\n${lines.join('\n')}`);
  }
});

// A double tap: the first tap starts the game, the second lands on the stop key that has come up
// where the button's end was.
test('a double tap on the new-game button starts a game that goes on', async () => {
  const page = await freshPage(phone);
  await firstQuestion(page);
  await page.getByRole('button', { name: 'Стоп (Ctrl+C)', exact: true }).tap();
  await waitForStatus(page);
  const box = await page.getByRole('button', { name: /^Новая игра/ }).boundingBox();
  const [x, y] = [box.x + box.width - 40, box.y + box.height / 2];
  const tapped = Date.now();
  await page.touchscreen.tap(x, y);
  const under = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.key,
    [x, y]);
  assert.equal(under, 'stop', 'the stop key is where the second tap lands');
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, 150 - (Date.now() - tapped))));
  await page.touchscreen.tap(x, y);
  await waitForScreen(page, atStartPrompt, 'the new game\'s start prompt');
  await new Promise((resolve) => setTimeout(resolve, 600));
  assert.equal(await page.evaluate(() => timesquizTest.status()), '', 'the new game goes on');
  await page.evaluate(atRest);
  await page.screenshot({ path: path.join(artefactDir, 'rough-double-tap.png') });
  // Once it has come to rest, the stop key stops.
  await page.getByRole('button', { name: 'Стоп (Ctrl+C)', exact: true }).tap();
  assert.match(await waitForStatus(page), /«Стоп»/);
});

// Tabs opened together read the wall clock in the same millisecond: here each reads exactly the
// same one, so only what the clock gives finer than a millisecond tells their games apart.
test('five tabs opened together ask different questions', async () => {
  const first = await freshPage();
  const context = first.context();
  await context.addInitScript({ content: 'Date.now = () => 1767225600000;' });
  const pages = [first, ...await Promise.all([2, 3, 4, 5].map(() => context.newPage()))];
  await Promise.all(pages.map((page) => page.goto(url)));
  const asked = [];
  for (const page of pages) {
    await waitForScreen(page, atStartPrompt, 'start prompt');
    await page.bringToFront();
    await page.keyboard.press('Enter');
    await nextQuestion(page, 1);
    await paste(page, '-1\n'.repeat(5));
    const { lines } = await nextQuestion(page, 6);
    asked.push(lines.filter((line) => /^\d+\. /.test(line))
      .map((line) => /^\d+\. (\d+ x \d+)/.exec(line)[1]).join(', '));
  }
  console.log(`# the tabs asked:\n${asked.map((a) => `#   ${a}`).join('\n')}`);
  assert.equal(new Set(asked).size, asked.length, asked.join('\n'));
});
