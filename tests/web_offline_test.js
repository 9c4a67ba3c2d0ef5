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
const { chromium } = require('playwright-core');

const [pageDir, cmake, workerScript, artefactDir] = process.argv.slice(2);

// The game's texts, written once for every test in game_texts.json: the prompts' last lines, a
// question's line and the summary's first and time lines as patterns.
const texts = require('./game_texts.json');
const lastLine = (text) => text.trimEnd().split('\n').at(-1);
const linePattern = (text, numbers) => new RegExp(`^${text.replace(/^\n+/, '')
  .replace(/[.*+?^$()|[\]\\]/g, '\\$&')
  .replace(/\{(\w+)\}/g, (_, name) => numbers[name] ?? '(\\d+)')}$`);
const startPrompt = lastLine(texts.startPrompt);
const exitPrompt = lastLine(texts.exitPrompt);
const question = linePattern(texts.question, {});
const won = lastLine(texts.won);
const timesLine = linePattern(texts.times, {
  total: `\\d+\\.\\d{${texts.totalDecimals}}`, average: `\\d+\\.\\d{${texts.averageDecimals}}`,
});

// What the page keeps: every file of its folder but the worker, the servers' settings and the
// icons in PNG, which only installing the page asks for.
function pageFiles(dir) {
  return fs.readdirSync(dir)
    .filter((name) => !['sw.js', 'serve.json', '_headers'].includes(name))
    .filter((name) => !/^icon-\d+\.png$/.test(name))
    .sort();
}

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

// The terminal's lines down to the cursor's, each without its trailing blanks.
async function screen(page) {
  return page.evaluate(() => {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
    while (lines.length > buffer.baseY + buffer.cursorY + 1) lines.pop();
    return lines;
  }).catch(() => []);
}

async function waitForScreen(page, test, what) {
  const until = Date.now() + 20000;
  for (;;) {
    const lines = await screen(page);
    if (test(lines)) return lines;
    if (Date.now() > until) {
      const status = await page.textContent('#status').catch(() => '');
      throw new Error(`no ${what} on the screen:\n${lines.join('\n')}\nstatus: ${status}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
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
  fs.appendFileSync(path.join(dir, 'page.js'), 'const nextBuild = 2;\n');
  execFileSync(cmake, [`-DPAGE_DIR=${dir}`, '-P', workerScript]);
  return dir;
}

const launchOptions = {
  executablePath: '/usr/bin/chromium',
  chromiumSandbox: false,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};

async function main() {
  fs.mkdirSync(artefactDir, { recursive: true });
  const browser = await chromium.launch(launchOptions);
  const site = { root: pageDir, isolate: false };
  let server = await startServer(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const next = nextBuild();
  try {
    const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
    const count = countLoads(page);
    let firstKept = null;

    await check('served without the headers, the page isolates itself and starts', async () => {
      const response = await page.goto(url);
      assert.equal(response.headers()['cross-origin-embedder-policy'], undefined);
      await waitForScreen(page, atStartPrompt, 'start prompt');
      assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
      assert.equal(count.loads, 2, 'one reload, through the worker');
      const kept = await keptFiles(page);
      assert.deepEqual(Object.values(kept), [pageFiles(pageDir)]);
      [firstKept] = Object.keys(kept);
    });

    await check('with the server stopped, a reload plays a whole game', async () => {
      await stopServer(server);
      await page.reload();
      await waitForScreen(page, atStartPrompt, 'start prompt');
      const lines = await playToSummary(page);
      assert.match(lines.at(-4), timesLine);
      assert.ok(lines.includes(won), 'the game is won');
      await page.screenshot({ path: path.join(artefactDir, 'offline.png') });
    });

    await check('a new build is played at the next visit, then kept in place of the old',
      async () => {
        site.root = next;
        server = await startServer(site, new URL(url).port);
        await page.goto(url);
        await waitForScreen(page, atStartPrompt, 'start prompt of the new build');
        assert.equal(await page.evaluate(() => typeof nextBuild), 'number');
        const kept = await waitForKept(page,
          (names) => names.length === 1 && names[0] !== firstKept);
        assert.deepEqual(Object.values(kept), [pageFiles(next)]);
        await stopServer(server);
        await page.reload();
        await waitForScreen(page, atStartPrompt, 'start prompt without the network');
        assert.equal(await page.evaluate(() => typeof nextBuild), 'number');
        assert.match(await page.title(), / 2$/);
      });
    await context.close();

    await check('a host that sends the headers: no reload, and the files are kept', async () => {
      const isolating = await startServer({ root: pageDir, isolate: true });
      const fresh = await browser.newPage();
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
    await check('a worker that cannot isolate the page: one reload, then the page says why',
      async () => {
        const broken = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-page-'));
        fs.cpSync(pageDir, broken, { recursive: true });
        fs.writeFileSync(path.join(broken, 'sw.js'), 'self.skipWaiting();\n'
          + "self.addEventListener('activate', (event) => event.waitUntil(clients.claim()));\n");
        const plain = await startServer({ root: broken, isolate: false });
        const stuck = await browser.newPage();
        const loads = countLoads(stuck);
        try {
          await stuck.goto(`http://127.0.0.1:${plain.address().port}/`);
          await stuck.waitForFunction(() => statusLine.textContent.includes('SharedArrayBuffer'));
          // Long enough for another reload, if one were coming.
          await new Promise((resolve) => setTimeout(resolve, 1000));
          const status = await stuck.textContent('#status');
          assert.match(status, /Cross-Origin-Embedder-Policy: require-corp/);
          assert.equal(loads.loads, 2);
        } finally {
          await stuck.close();
          await stopServer(plain);
          fs.rmSync(broken, { recursive: true, force: true });
        }
      });

    // Chromium's own check, which a browser outside incognito runs before it offers to install.
    await check('the page can be installed as an app', async () => {
      const plain = await startServer({ root: pageDir, isolate: false });
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-profile-'));
      const installing = await chromium.launchPersistentContext(profile, launchOptions);
      try {
        const app = await installing.newPage();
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

    await check('opened as a file, the page says how to open it', async () => {
      const file = await browser.newPage({ viewport: { width: 1000, height: 700 } });
      await file.goto(`file://${path.resolve(pageDir, 'index.html')}`);
      await file.waitForFunction(() => statusLine.textContent.includes('http.server'));
      const status = await file.textContent('#status');
      assert.match(status, /Страница открыта как файл, а игре нужен веб-сервер/);
      assert.match(status, /This page was opened as a file, and the game needs a web server/);
      assert.match(status, /GitHub Pages/);
      assert.equal(await file.isVisible('#terminal'), false, 'no empty terminal');
      await file.screenshot({ path: path.join(artefactDir, 'file.png') });
      await file.close();
    });
  } finally {
    await browser.close();
    if (server.listening) await stopServer(server);
    fs.rmSync(next, { recursive: true, force: true });
  }
  const failed = results.filter(([, ok]) => !ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.log(error.stack);
  process.exitCode = 1;
});
