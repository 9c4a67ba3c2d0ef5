// The web page as a plain static host serves it, without the network, after a new build, and
// opened as a file, played in headless Chromium.
// Usage: node web_offline_test.js PAGE_DIR CMAKE WORKER_SCRIPT ARTEFACT_DIR
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { chromium } = require('playwright-core');
const { texts, launchOptions, launch, newPage, status, waitForScreen } = require('./web_page');

const [pageDir, cmake, workerScript, artefactDir] = process.argv.slice(2);
const { startPrompt, question } = texts;
const exitPrompt = texts.exitPrompt.at(-2);

// What the page keeps: every file of its folder but the worker, the servers' settings and the
// icons in PNG, which only installing the page asks for.
function pageFiles(dir) {
  return fs.readdirSync(dir)
    .filter((name) => !['sw.js', 'serve.json', '_headers'].includes(name))
    .filter((name) => !/^icon-\d+\.png$/.test(name))
    .sort();
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static server as plain as they come: the files of site.root, with their types and a time
// they were changed, and no other headers unless site.isolate asks for the two.
function startServer(site, port = 0) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname).slice(1);
    const file = path.join(site.root, name || 'index.html');
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      const headers = {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        // As for a page published a day ago, which browsers then hold as fresh for a while.
        'Last-Modified': new Date(Date.now() - 86400000).toUTCString(),
      };
      if (site.isolate) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      }
      response.writeHead(200, headers);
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

const atStartPrompt = (lines) => lines.at(-2) === startPrompt && lines.at(-1) === '';

// Counts the loads of the page's own document, the reloads the page makes included.
function countLoads(page) {
  const count = { loads: 0 };
  page.on('framenavigated', (frame) => {
    if (frame === page.mainFrame()) count.loads += 1;
  });
  return count;
}

// Plays from the start prompt to the exit prompt with right answers only.
async function playToSummary(page) {
  await page.keyboard.press('Enter');
  let asked = 0;
  for (;;) {
    const lines = await waitForScreen(page,
      (l) => question.test(l.at(-1)) && Number(question.exec(l.at(-1))[1]) > asked
        || l.at(-2) === exitPrompt, `question ${asked + 1} or the exit prompt`);
    const match = question.exec(lines.at(-1));
    if (!match) return lines;
    asked = Number(match[1]);
    await page.keyboard.type(String(Number(match[2]) * Number(match[3])));
    await page.keyboard.press('Enter');
  }
}

async function keptFiles(page) {
  return page.evaluate(async () => {
    const names = await caches.keys();
    const files = {};
    for (const name of names) {
      const requests = await (await caches.open(name)).keys();
      files[name] = requests.map((request) => new URL(request.url).pathname.slice(1)).sort();
    }
    return files;
  });
}

async function waitForKept(page, test) {
  const until = Date.now() + 20000;
  for (;;) {
    const kept = await keptFiles(page);
    if (test(Object.keys(kept))) return kept;
    if (Date.now() > until) throw new Error(`the kept files stay: ${JSON.stringify(kept)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// A copy of the page as its next build: two of its files changed, and its worker written anew
// as the build writes it.
function nextBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-page-'));
  fs.cpSync(pageDir, dir, { recursive: true });
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</title>', ' 2</title>'));
  fs.appendFileSync(path.join(dir, 'page.js'), 'globalThis.nextBuild = 2;\n');
  execFileSync(cmake, [`-DPAGE_DIR=${dir}`, '-P', workerScript]);
  return dir;
}

let browser = null;

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  browser = await launch();
});

after(() => browser?.close());

// A first visit to the page from a host that sends no headers, in a context of its own: the
// page, its loads counted, at the start prompt.
async function firstVisit(site) {
  const server = await startServer(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await newPage(context);
  const count = countLoads(page);
  const response = await page.goto(url);
  await waitForScreen(page, atStartPrompt, 'start prompt');
  return { server, url, context, page, count, response };
}

test('served without the headers, the page isolates itself and starts', async () => {
  const visit = await firstVisit({ root: pageDir, isolate: false });
  try {
    assert.equal(visit.response.headers()['cross-origin-embedder-policy'], undefined);
    assert.equal(await visit.page.evaluate(() => window.crossOriginIsolated), true);
    assert.equal(visit.count.loads, 2, 'one reload, through the worker');
    assert.deepEqual(Object.values(await keptFiles(visit.page)), [pageFiles(pageDir)]);
  } finally {
    await visit.context.close();
    await stopServer(visit.server);
  }
});

test('with the server stopped, a reload plays a whole game', async () => {
  const { server, context, page } = await firstVisit({ root: pageDir, isolate: false });
  try {
    await waitForKept(page, (names) => names.length === 1);
    await stopServer(server);
    await page.reload();
    await waitForScreen(page, atStartPrompt, 'start prompt');
    const lines = await playToSummary(page);
    assert.match(lines.at(-4), texts.times);
    assert.ok(lines.includes(texts.won), 'the game is won');
    await page.screenshot({ path: path.join(artefactDir, 'offline.png') });
  } finally {
    await context.close();
    if (server.listening) await stopServer(server);
  }
});

test('a new build is played at the next visit, then kept in place of the old', async () => {
  const site = { root: pageDir, isolate: false };
  const next = nextBuild();
  const visit = await firstVisit(site);
  const { context, page, url } = visit;
  let { server } = visit;
  try {
    const [firstKept] = Object.keys(await waitForKept(page, (names) => names.length === 1));
    await stopServer(server);
    site.root = next;
    server = await startServer(site, new URL(url).port);
    await page.goto(url);
    await waitForScreen(page, atStartPrompt, 'start prompt of the new build');
    assert.equal(await page.evaluate(() => typeof nextBuild), 'number');
    const kept = await waitForKept(page, (names) => names.length === 1 && names[0] !== firstKept);
    assert.deepEqual(Object.values(kept), [pageFiles(next)]);
    await stopServer(server);
    await page.reload();
    await waitForScreen(page, atStartPrompt, 'start prompt without the network');
    assert.equal(await page.evaluate(() => typeof nextBuild), 'number');
    assert.match(await page.title(), / 2$/);
  } finally {
    await context.close();
    if (server.listening) await stopServer(server);
    fs.rmSync(next, { recursive: true, force: true });
  }
});

test('a host that sends the headers: no reload, and the files are kept', async () => {
  const isolating = await startServer({ root: pageDir, isolate: true });
  const fresh = await newPage(browser);
  const loads = countLoads(fresh);
  try {
    await fresh.goto(`http://127.0.0.1:${isolating.address().port}/`);
    await waitForScreen(fresh, atStartPrompt, 'start prompt');
    // Long enough for a reload that the worker's arrival would bring.
    await fresh.evaluate(() => navigator.serviceWorker.ready
      .then(() => new Promise((resolve) => setTimeout(resolve, 1000))));
    assert.equal(loads.loads, 1);
    assert.deepEqual(Object.values(await keptFiles(fresh)), [pageFiles(pageDir)]);
  } finally {
    await fresh.close();
    await stopServer(isolating);
  }
});

// As in a browser that does not take the worker's headers: the page must not reload for ever.
test('a worker that cannot isolate the page: one reload, then the page says why', async () => {
  const broken = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-page-'));
  fs.cpSync(pageDir, broken, { recursive: true });
  fs.writeFileSync(path.join(broken, 'sw.js'), 'self.skipWaiting();\n'
    + "self.addEventListener('activate', (event) => event.waitUntil(clients.claim()));\n");
  const plain = await startServer({ root: broken, isolate: false });
  const stuck = await newPage(browser);
  const loads = countLoads(stuck);
  try {
    await stuck.goto(`http://127.0.0.1:${plain.address().port}/`);
    await stuck.waitForFunction(() => globalThis.timesquizTest?.status()
      .includes('SharedArrayBuffer'));
    // Long enough for another reload, if one were coming.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.match(await status(stuck), /Cross-Origin-Embedder-Policy: require-corp/);
    assert.equal(loads.loads, 2);
  } finally {
    await stuck.close();
    await stopServer(plain);
    fs.rmSync(broken, { recursive: true, force: true });
  }
});

// Chromium's own check, which a browser outside incognito runs before it offers to install.
test('the page can be installed as an app', async () => {
  const plain = await startServer({ root: pageDir, isolate: false });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-profile-'));
  const installing = await chromium.launchPersistentContext(profile, launchOptions);
  try {
    const app = await newPage(installing);
    await app.goto(`http://127.0.0.1:${plain.address().port}/`);
    await waitForScreen(app, atStartPrompt, 'start prompt');
    const cdp = await installing.newCDPSession(app);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await installing.close();
    await stopServer(plain);
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

// No module runs from a file, so no test hook either: the page's words are read off the page.
test('opened as a file, the page says how to open it', async () => {
  const file = await newPage(browser, { viewport: { width: 1000, height: 700 } });
  try {
    await file.goto(`file://${path.resolve(pageDir, 'index.html')}`);
    await file.waitForFunction(() => document.getElementById('status').textContent
      .includes('http.server'));
    const said = await file.textContent('#status');
    assert.match(said, /Страница открыта как файл, а игре нужен веб-сервер/);
    assert.match(said, /This page was opened as a file, and the game needs a web server/);
    assert.match(said, /GitHub Pages/);
    assert.equal(await file.isVisible('#terminal'), false, 'no empty terminal');
    assert.equal(await file.isVisible('#keypad-toggle'), false, 'no button that does nothing');
    await file.screenshot({ path: path.join(artefactDir, 'file.png') });
  } finally {
    await file.close();
  }
});
