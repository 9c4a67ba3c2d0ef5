// The web page against a reference page in headless Chromium: how soon the start prompt is on
// the screen, cold, on this machine and as a cheap phone on a slow 4G network sees it; the first
// visit to a host that sends no special headers against one that sends the cross-origin isolation
// headers; the time from Enter to the verdict on the screen against the reference's echo of a
// key; and the gzipped bytes of everything each page loads. The reference loads the same xterm.js
// and writes the same banner and start prompt, with no game behind it.
// Usage: node web_bench.js PAGE_DIR [--rounds N]
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { chromiumOptions } = require('../tests/web_engines');
const { texts } = require('../tests/web_page');

const args = process.argv.slice(2);
const pageDir = args[0];
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt >= 0 ? Number(args[roundsAt + 1]) : 12;
// --only cold|throttled|hosts|verdict|bytes measures that alone, as when trying a change.
const onlyAt = args.indexOf('--only');
const wanted = (measure) => onlyAt < 0 || args[onlyAt + 1] === measure;
const gameTexts = require('../tests/game_texts.json');

// The reference: the same terminal, opened as the page opens it, writing the banner and the start
// prompt at once and echoing each key.
function writeReference() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-reference-'));
  const xterm = path.dirname(require.resolve('@xterm/xterm/package.json'));
  fs.copyFileSync(path.join(xterm, 'lib', 'xterm.mjs'), path.join(dir, 'xterm.js'));
  fs.copyFileSync(path.join(xterm, 'css', 'xterm.css'), path.join(dir, 'xterm.css'));
  fs.writeFileSync(path.join(dir, 'index.html'), `<!doctype html><html lang="ru"><head>
<meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>reference</title><link rel="stylesheet" href="xterm.css">
<script type="module" src="reference.js"></script></head>
<body><div id="terminal"></div></body></html>`);
  fs.writeFileSync(path.join(dir, 'reference.js'), `import { Terminal } from './xterm.js';
const term = new Terminal({ cols: 64, rows: 30, convertEol: true });
term.open(document.getElementById('terminal'));
term.focus();
term.write(${JSON.stringify(gameTexts.banner + gameTexts.startPrompt)});
term.onData((data) => term.write(data));
`);
  return dir;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// A static host as the common ones are: files gzipped for a browser that takes gzip, once each, as
// a host keeps them compressed rather than compressing at every request; and, when isolating, the
// two cross-origin isolation headers on every file.
const gzipped = new Map();

function gzipOnce(file, body) {
  if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(body, { level: 9 }));
  return gzipped.get(file);
}

function serve(root, isolating) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://host').pathname.slice(1) || 'index.html';
    let body;
    try {
      body = fs.readFileSync(path.join(root, name));
    } catch {
      response.writeHead(404);
      response.end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(name)] ?? 'application/octet-stream' };
    if (isolating) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      headers['Content-Encoding'] = 'gzip';
      body = gzipOnce(path.join(root, name), body);
    }
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// Runs in each page before its own scripts: notes, on the page's clock, when the terminal's rows
// first show the start prompt, and when a key pressed is answered on the screen.
function watchScreen(prompt) {
  window.benchTimes = {};
  const rowsText = () => document.querySelector('.xterm-rows')?.textContent ?? '';
  let keyDown = 0;
  let before = '';
  new MutationObserver(() => {
    const shown = rowsText();
    if (!window.benchTimes.prompt && shown.includes(prompt)) {
      window.benchTimes.prompt = performance.now();
    }
    if (keyDown && shown !== before) {
      window.benchTimes.answered = performance.now() - keyDown;
      keyDown = 0;
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('keydown', () => {
    before = rowsText();
    keyDown = performance.now();
  }, true);
}

const slow4g = { offline: false, latency: 562.5, downloadThroughput: 1474560 / 8,
  uploadThroughput: 675000 / 8 };

let browser = null;

// One cold visit: a new context, no cache; the time from the start of the navigation to the
// start prompt on the screen, and the bytes the page took over the network.
async function visit(url, { throttled = false, answer = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  await page.addInitScript(watchScreen, texts.startPrompt);
  if (throttled) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', slow4g);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  const loaded = [];
  page.on('response', (response) => loaded.push(response.url()));
  // A new context opens a new window, whose own start-up would otherwise run beside the load; a
  // player's browser is idle when the link is followed.
  await new Promise((resolve) => {
    setTimeout(resolve, 500);
  });
  await page.goto(url);
  await page.waitForFunction(() => window.benchTimes.prompt);
  const times = await page.evaluate(() => window.benchTimes);
  let answered = null;
  if (answer) answered = await answer(page);
  await context.close();
  return { ms: times.prompt, answered, loaded };
}

// Enter at the first question with its right product typed, until the verdict shows.
async function verdictTime(page) {
  await page.keyboard.press('Enter');
  const question = await page.waitForFunction((pattern) => {
    const lines = globalThis.timesquizTest?.lines() ?? [];
    return new RegExp(pattern).exec(lines.at(-1))?.slice(2, 4);
  }, texts.question.source).then((handle) => handle.jsonValue());
  await page.keyboard.type(String(question[0] * question[1]));
  await page.evaluate(() => delete window.benchTimes.answered);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.benchTimes.answered);
  return page.evaluate(() => window.benchTimes.answered);
}

// A digit typed at the reference, until its echo shows.
async function echoTime(page) {
  await page.keyboard.press('7');
  await page.waitForFunction(() => window.benchTimes.answered);
  return page.evaluate(() => window.benchTimes.answered);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length / 2;
  return sorted.length % 2 ? sorted[Math.floor(middle)] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const spread = (values) => `${Math.min(...values).toFixed(2)}–${Math.max(...values).toFixed(2)}`;

// Each round visits the two pages of a pair one after the other, in an order that alternates.
async function paired(measure, name, first, second, unit = 'ms') {
  if (!wanted(measure)) return;
  const a = [];
  const b = [];
  const ratios = [];
  const differences = [];
  for (let round = 0; round < rounds; ++round) {
    let x;
    let y;
    if (round % 2 === 0) {
      x = await first();
      y = await second();
    } else {
      y = await second();
      x = await first();
    }
    a.push(x);
    b.push(y);
    ratios.push(x / y);
    differences.push(x - y);
  }
  console.log(`${name.padEnd(44)} ${median(a).toFixed(1).padStart(8)} ${median(b).toFixed(1)
    .padStart(8)} ${unit}   ratio ${median(ratios).toFixed(2)} (${spread(ratios)})   ` +
    `difference ${median(differences).toFixed(1)} ${unit} (${spread(differences)})`);
}

function gzippedBytes(root, urls) {
  const names = new Set(urls.map((url) => new URL(url).pathname.slice(1) || 'index.html'));
  let total = 0;
  for (const name of names) {
    const file = path.join(root, name);
    if (fs.existsSync(file)) total += zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  }
  return total;
}

async function main() {
  const referenceDir = writeReference();
  const plain = await serve(pageDir, false);
  const isolating = await serve(pageDir, true);
  const reference = await serve(referenceDir, false);
  const at = (server) => `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch(chromiumOptions);
  try {
    console.log(`${rounds} paired rounds, medians; the ratio and the difference are taken ` +
      'within each round, with their range');
    console.log(`${''.padEnd(44)} ${'page'.padStart(8)} ${'other'.padStart(8)}`);
    await paired('cold', 'start prompt, cold, against the reference',
      async () => (await visit(at(plain))).ms, async () => (await visit(at(reference))).ms);
    await paired('throttled', 'the same, 4x CPU throttling and slow 4G',
      async () => (await visit(at(plain), { throttled: true })).ms,
      async () => (await visit(at(reference), { throttled: true })).ms);
    await paired('hosts', 'first visit, plain host against isolating host',
      async () => (await visit(at(plain))).ms, async () => (await visit(at(isolating))).ms);
    await paired('verdict', 'Enter to verdict, against a key\'s echo',
      async () => (await visit(at(plain), { answer: verdictTime })).answered,
      async () => (await visit(at(reference), { answer: echoTime })).answered);
    if (wanted('bytes')) {
      const game = await visit(at(plain));
      const bare = await visit(at(reference));
      console.log(`gzipped bytes loaded: page ${gzippedBytes(pageDir, game.loaded)}, reference ` +
        `${gzippedBytes(referenceDir, bare.loaded)}`);
    }
  } finally {
    await browser.close();
    for (const server of [plain, isolating, reference]) server.close();
    fs.rmSync(referenceDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
