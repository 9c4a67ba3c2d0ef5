// The web page in one browser engine, as a new player meets it on a plain static host: at the
// first visit, in a whole game by keyboard, with the keys on the screen, stopped with Ctrl+C,
// reloaded without the network, and at the visits after a new build is published; in Chromium
// also inside another site's frame, and with a file of the game's missing.
// Usage: node web_everywhere_test.js ENGINE PAGE_DIR ARTEFACT_DIR CMAKE WORKER_SCRIPT, ENGINE
// chromium, firefox or webkit, WORKER_SCRIPT the build's sw.cmake
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, afterEach, before, test } = require('node:test');
const { openEngine } = require('./web_engines');
const {
  texts, serveFolder, stopServer, screen, status, waitForScreen, waitForStatus, atStartPrompt,
  nextQuestion, playWholeGame, nextBuild, keptFiles, waitForKept, pageFiles,
} = require('./web_page');

const [engineName, pageDir, artefactDir, cmake, workerScript] = process.argv.slice(2);
const shot = (name) => path.join(artefactDir, `${engineName}-${name}.png`);

let engine = null;
let site = null;
let server = null;
let url = '';

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  engine = await openEngine(engineName);
});

after(() => engine?.close());

// Each check from a tab of its own and a server of its own, with nothing kept from another.
async function visit(served = {}) {
  site = { root: pageDir, ...served };
  server = await serveFolder(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  const tab = await engine.newTab();
  await tab.goto(url);
  await waitForScreen(tab, atStartPrompt, 'start prompt');
  return tab;
}

afterEach(async () => {
  await engine.closeTabs();
  if (server?.listening) await stopServer(server);
  server = null;
});

test('at the first visit to a plain host, the start prompt, the page loaded once', async () => {
  const tab = await visit();
  assert.deepEqual(await screen(tab), texts.banner);
  await tab.evaluate(() => {
    window.loadedOnce = true;
  });
  // Long enough for a reload that the service worker's arrival would bring.
  await tab.evaluate(() => navigator.serviceWorker.ready
    .then(() => new Promise((resolve) => setTimeout(resolve, 500))));
  assert.equal(await tab.evaluate(() => window.loadedOnce === true), true, 'not reloaded');
  assert.equal(await tab.evaluate(() => performance.getEntriesByType('navigation')[0].type),
    'navigate');
  assert.deepEqual(await screen(tab), texts.banner);
  await tab.screenshot(shot('banner'));
});

test('a whole game by keyboard, and the last Enter ends it', async () => {
  const tab = await visit();
  const { count } = await playWholeGame(tab);
  console.log(`won after ${count} questions`);
  await tab.press('Enter');
  const said = await waitForStatus(tab);
  assert.match(said, /exit status 0\b/);
  assert.match(said, /^Вы выиграли!You won!/);
  // The Enter that ends the game does not start the next one too.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.ok((await screen(tab)).includes(texts.won), 'the summary stays on the screen');
  await tab.screenshot(shot('summary'));
});

test('answers with the keys on the screen, an erased slip among them, then the stop key',
  async () => {
    const tab = await visit();
    await tab.click('#keypad-toggle');
    const tap = async (keys) => {
      for (const key of keys) await tab.click(`#keypad [data-key="${key}"]`);
    };
    await tap(['enter']);
    for (const n of [1, 2, 3]) {
      const { x, y } = await nextQuestion(tab, n);
      if (n === 2) await tap(['9', 'erase']);
      await tap([...String(x * y), 'enter']);
    }
    const { lines } = await nextQuestion(tab, 4);
    for (const n of [1, 2, 3]) {
      const asked = lines.findIndex((line) => line.startsWith(`${n}. `));
      const [, , x, y] = texts.question.exec(lines[asked].replace(/ \d+$/, ' ')).map(Number);
      assert.equal(lines[asked], `${n}. ${x} x ${y} = ${x * y}`);
      assert.ok(lines[asked + 1] in texts.points, `a right verdict: ${lines[asked + 1]}`);
    }
    await tab.screenshot(shot('keypad'));
    await tap(['stop']);
    const said = await waitForStatus(tab);
    assert.match(said, /exit status 2\b/);
    assert.match(said, /«Стоп»/);
  });

test('Ctrl+C at a question ends the game at once', async () => {
  const tab = await visit();
  await tab.press('Enter');
  await nextQuestion(tab, 1);
  await tab.type('1');
  await tab.press('Control+C');
  const said = await waitForStatus(tab);
  assert.match(said, /exit status 2\b/);
  assert.match(said, /^Игра остановлена клавишами Ctrl\+C\.Stopped with Ctrl\+C\./);
  assert.match((await screen(tab)).at(-1), /^1\. \d+ x \d+ = 1\^C$/);
});

test('with the server stopped, a reload plays a whole game', async () => {
  const tab = await visit();
  // The files kept, and the worker that serves them active.
  await tab.evaluate(() => navigator.serviceWorker.ready);
  const files = JSON.stringify([pageFiles(pageDir)]);
  await waitForKept(tab, (kept) => JSON.stringify(Object.values(kept)) === files);
  await stopServer(server);
  await tab.reload();
  await waitForScreen(tab, atStartPrompt, 'start prompt without the network');
  await playWholeGame(tab);
  await tab.screenshot(shot('offline'));
});

// Which build a visit plays, by the two files the next build changes: both of one build, or null
// for a mix of the two.
async function buildPlayed(tab) {
  const [titled, scripted] = await tab.evaluate(() =>
    [/ 2$/.test(document.title), typeof globalThis.nextBuild === 'number']);
  if (titled !== scripted) return null;
  return titled ? 'next' : 'first';
}

test('a new build on the host is played at the second visit after it at the latest, whole',
  async () => {
    const next = nextBuild(pageDir, cmake, workerScript);
    try {
      const tab = await visit();
      const keptOf = (dir) => (kept) => JSON.stringify(Object.values(kept)) ===
        JSON.stringify([pageFiles(dir)]);
      await tab.evaluate(() => navigator.serviceWorker.ready);
      const [firstKept] = Object.keys(await waitForKept(tab, keptOf(pageDir)));
      site.root = next;
      // The first visit after the publishing plays either build, whole, and brings the next.
      await tab.goto(url);
      await waitForScreen(tab, atStartPrompt, 'start prompt at the first visit after');
      assert.notEqual(await buildPlayed(tab), null, 'one build at the first visit after');
      const kept = await waitForKept(tab, (sets) => keptOf(next)(sets) && !(firstKept in sets));
      assert.equal(Object.keys(kept).length, 1);
      await tab.goto(url);
      await waitForScreen(tab, atStartPrompt, 'start prompt at the second visit after');
      assert.equal(await buildPlayed(tab), 'next', 'the new build at the second visit after');
      await stopServer(server);
      await tab.reload();
      await waitForScreen(tab, atStartPrompt, 'start prompt without the network');
      assert.equal(await buildPlayed(tab), 'next', 'the new build without the network');
      assert.deepEqual(Object.values(await keptFiles(tab)), [pageFiles(next)]);
    } finally {
      fs.rmSync(next, { recursive: true, force: true });
    }
  });

if (engineName === 'chromium') {
  // A class site that shows the game in a frame, from another origin, and sends no headers.
  test('inside another site\'s frame, a whole game', async () => {
    const game = await serveFolder({ root: pageDir });
    const host = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-host-'));
    fs.writeFileSync(path.join(host, 'index.html'), '<!doctype html><title>Класс</title>' +
      `<iframe src="http://localhost:${game.address().port}/" width="900" height="800"` +
      ' title="Таблица умножения"></iframe>');
    site = { root: host };
    server = await serveFolder(site);
    try {
      const tab = await engine.newTab();
      await tab.goto(`http://127.0.0.1:${server.address().port}/`);
      const frame = await (await tab.page.waitForSelector('iframe')).contentFrame();
      const inFrame = { ...tab, evaluate: (fn, arg) => frame.evaluate(fn, arg) };
      await waitForScreen(inFrame, atStartPrompt, 'start prompt in the frame');
      await frame.click('#terminal');
      await playWholeGame(inFrame);
      await tab.screenshot(shot('framed'));
    } finally {
      await stopServer(game);
      fs.rmSync(host, { recursive: true, force: true });
    }
  });

  // A host that lost one of the game's files: the page must say so, and offer no keys.
  for (const missing of ['timesquiz.wasm', 'timesquiz.js']) {
    test(`without ${missing}, the page says that the game did not start`, async () => {
      site = { root: pageDir, missing: [missing] };
      server = await serveFolder(site);
      const tab = await engine.newTab({ width: 390, height: 844, touch: true });
      await tab.goto(`http://127.0.0.1:${server.address().port}/`);
      const said = await tab.page.waitForFunction(() => {
        const words = document.getElementById('status').textContent;
        return words.includes('не запустилась') && words;
      }).then((handle) => handle.jsonValue());
      assert.match(said, /Игра не запустилась/);
      assert.match(said, /The game did not start/);
      assert.match(said, /обновите страницу.*reload the page/s);
      for (const part of ['#terminal', '#keypad', '#keypad-toggle']) {
        assert.equal(await tab.page.isVisible(part), false, `${part} hidden`);
      }
      assert.notEqual(await status(tab), 'Загрузка… · Loading…');
      await tab.screenshot(shot(`without-${missing.replace('.', '-')}`));
    });
  }
}
