// The web page in one browser engine, as a new player meets it on a plain static host: at the
// first visit, in a whole game by keyboard, with the keys on the screen, stopped with Ctrl+C, under
// its Content-Security-Policy, from a subfolder, in frames sandboxed by another site, reloaded
// without the network, and at the visits after a new build is published and a new build's worker
// takes it over; in Chromium also inside another site's plain frame, and with a file of the
// game's missing.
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
  texts, serveFolder, stopServer, screen, status, waitFor, waitForScreen, waitForStatus,
  atStartPrompt, nextQuestion, playWholeGame, copyOfPage, nextBuild, keptFiles, waitForKept,
  pageFiles,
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
  url = `http://127.0.0.1:${server.address().port}/${site.folder ? `${site.folder}/` : ''}`;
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

// The question waiting on the screen answered right, and its verdict.
async function answerRight(tab, screenTab, n) {
  const { x, y } = await nextQuestion(screenTab, n);
  await tab.type(String(x * y));
  await tab.press('Enter');
  const { lines } = await nextQuestion(screenTab, n + 1);
  assert.equal(lines.at(-3), `${n}. ${x} x ${y} = ${x * y}`);
  assert.ok(lines.at(-2) in texts.points, `a right verdict: ${lines.at(-2)}`);
}

test('under its Content-Security-Policy, its own inline script runs, no other, and it plays',
  async () => {
    const tab = await visit();
    const seen = await tab.evaluate(() => {
      const injected = document.createElement('script');
      injected.textContent = 'window.injectedRan = true;';
      document.head.append(injected);
      return {
        policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]') !== null,
        ownRan: typeof globalThis.quizCode?.then === 'function',
        injectedRan: window.injectedRan === true,
      };
    });
    assert.deepEqual(seen, { policy: true, ownRan: true, injectedRan: false });
    await tab.press('Enter');
    await answerRight(tab, tab, 1);
  });

// A project site, such as https://user.example/timesquiz/: the host has other pages beside it.
test('from a subfolder of its host, it plays, its worker stays inside, and it plays offline',
  async () => {
    const tab = await visit({ folder: 'timesquiz' });
    await tab.press('Enter');
    await answerRight(tab, tab, 1);
    const scope = await waitFor(tab, (t) => t.evaluate(() => navigator.serviceWorker
      .getRegistration().then((registration) => registration?.active?.scriptURL ?
        registration.scope : '')), (seen) => seen !== '', 'an active worker');
    assert.equal(scope, url);
    const files = JSON.stringify([pageFiles(pageDir).map((name) => `timesquiz/${name}`)]);
    await waitForKept(tab, (kept) => JSON.stringify(Object.values(kept)) === files);
    await stopServer(server);
    await tab.reload();
    await waitForScreen(tab, atStartPrompt, 'start prompt without the network');
    await tab.press('Enter');
    await answerRight(tab, tab, 1);
  });

// A class site's page that shows the game, served from another origin, in a frame with the given
// attributes; the host sends no headers.
async function frameHost(gamePort, attributes) {
  const host = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-host-'));
  fs.writeFileSync(path.join(host, 'index.html'), '<!doctype html><title>Класс</title>' +
    `<iframe src="http://localhost:${gamePort}/" width="900" height="800"` +
    ` title="Таблица умножения"${attributes}></iframe>`);
  site = { root: host };
  server = await serveFolder(site);
  return host;
}

// Learning platforms and site builders sandbox the frames they show: without allow-same-origin
// the page's origin is opaque, and each of its requests goes across origins. WebKit then counts
// none of the page's own files as its policy's 'self', and loads none of them: the page says so.
for (const sandbox of ['allow-scripts', 'allow-scripts allow-same-origin']) {
  const shut = engineName === 'webkit' && !sandbox.includes('allow-same-origin');
  test(`in another site's frame sandboxed "${sandbox}", ${shut ? 'words' : 'a game plays'}`,
    async () => {
      const game = await serveFolder({ root: pageDir });
      const host = await frameHost(game.address().port, ` sandbox="${sandbox}"`);
      try {
        const tab = await engine.newTab();
        await tab.goto(`http://127.0.0.1:${server.address().port}/`);
        const inFrame = await tab.frame('iframe');
        if (shut) {
          // No script of the page's runs but its inline one, and so no test hook.
          const said = await waitFor(inFrame,
            (frame) => frame.evaluate(() => document.getElementById('status').textContent),
            (words) => words.includes('адресу'), 'the page\'s words');
          assert.match(said, new RegExp('Откройте игру в отдельной вкладке по её адресу:\\s+' +
            `http://localhost:${game.address().port}/\\s+.*Open the game in a tab of its own`, 's'));
          assert.equal(await inFrame.evaluate(() => document.getElementById('terminal').hidden),
            true);
        } else {
          await waitForScreen(inFrame, atStartPrompt, 'start prompt in the frame');
          await inFrame.click('#terminal');
          await tab.press('Enter');
          await answerRight(tab, inFrame, 1);
        }
        await tab.screenshot(shot(`sandboxed${sandbox.includes('same') ? '-same-origin' : ''}`));
      } finally {
        await stopServer(game);
        fs.rmSync(host, { recursive: true, force: true });
      }
    });
}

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

// A page whose code did not come as it loaded, and whose game was stopped before it could start,
// taken over by a new build's worker before the next game: that game is the new build's, on the
// page loaded again, never the old page's script running the new build's code.
test('a game after a new build\'s worker took the page over is the new build\'s, whole',
  async () => {
    const next = nextBuild(pageDir, cmake, workerScript);
    // The first build without its code, so that whatever asks for it before the new build comes
    // is answered that it is missing; and without its worker until then.
    const first = copyOfPage(pageDir);
    fs.rmSync(path.join(first, 'timesquiz.wasm'));
    try {
      site = { root: first, held: ['timesquiz.wasm'], missing: ['sw.js'] };
      server = await serveFolder(site);
      url = `http://127.0.0.1:${server.address().port}/`;
      const tab = await engine.newTab();
      await tab.goto(url);
      await waitFor(tab, status, (said) => said.startsWith('Загрузка…'), 'the game loading');
      await tab.press('Control+C');
      assert.match(await waitForStatus(tab), /exit status 2\b/);
      site.release();
      // The page's own request for the code, and the game's.
      await waitFor(tab, async () => site.asked['timesquiz.wasm'] ?? 0, (asked) => asked >= 2,
        'the code asked for twice');
      site.root = next;
      site.missing = [];
      // As a visit in another tab would, once the host has the new build.
      await tab.evaluate(() => navigator.serviceWorker.register('sw.js').then(() =>
        new Promise((resolve) => {
          if (navigator.serviceWorker.controller) resolve();
          else navigator.serviceWorker.addEventListener('controllerchange', resolve);
        })));
      await tab.press('Enter');
      await waitForScreen(tab, atStartPrompt, 'start prompt of the next game');
      assert.equal(await buildPlayed(tab), 'next');
      await tab.press('Enter');
      await nextQuestion(tab, 1);
    } finally {
      for (const dir of [first, next]) fs.rmSync(dir, { recursive: true, force: true });
    }
  });

if (engineName === 'chromium') {
  // A class site that shows the game in a frame, from another origin, and sends no headers.
  test('inside another site\'s frame, a whole game', async () => {
    const game = await serveFolder({ root: pageDir });
    const host = await frameHost(game.address().port, '');
    try {
      const tab = await engine.newTab();
      await tab.goto(`http://127.0.0.1:${server.address().port}/`);
      const inFrame = { ...tab, ...await tab.frame('iframe') };
      await waitForScreen(inFrame, atStartPrompt, 'start prompt in the frame');
      await inFrame.click('#terminal');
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
      for (const part of ['#terminal', '#keypad', '#keypad-toggle', '#score', '#said']) {
        assert.equal(await tab.page.isVisible(part), false, `${part} hidden`);
      }
      assert.doesNotMatch(await status(tab), /^Загрузка…/);
      await tab.screenshot(shot(`without-${missing.replace('.', '-')}`));
    });
  }
}
