// The web page against two reference pages in headless Chromium: how soon the start prompt is on
// the screen, cold, on this machine and as a cheap phone on a slow 4G network sees it, and at a
// repeat visit on that phone with the network's latency at the host; the first visit to a host
// that sends no special headers against one that sends the cross-origin isolation headers; the
// time from Enter to the verdict on the screen against the terminal reference's echo of a key;
// the time until an Enter pressed at the first moment on the phone shows the first question; and
// the gzipped bytes of everything each page loads. The terminal reference loads the same xterm.js
// and writes the same banner and start prompt, with no game behind it; the plain reference is the
// banner and the start prompt in a <pre>, in the page's font, with no script at all.
// Usage: node web_bench.js PAGE_DIR [--rounds N] [--only MEASURE]
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { chromiumOptions } = require('../tests/web_engines');
const { texts, types } = require('../tests/web_page');

const args = process.argv.slice(2);
const pageDir = args[0];
const roundsAt = args.indexOf('--rounds');
const rounds = roundsAt >= 0 ? Number(args[roundsAt + 1]) : 12;
// --only cold|throttled|plain|plainThrottled|repeat|hosts|verdict|enter|bytes measures that alone,
// as when trying a change.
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

// The plain reference: what the game shows first as HTML shows text, and no more.
function writePlain() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-plain-'));
  const escaped = (gameTexts.banner + gameTexts.startPrompt).replace(/&/g, '&amp;')
    .replace(/</g, '&lt;');
  fs.writeFileSync(path.join(dir, 'index.html'), `<!doctype html><html lang="ru"><head>
<meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>plain</title></head>
<body style="background: #000; color: #fff"><pre style="font-family: 'DejaVu Sans Mono', monospace">
${escaped}</pre></body></html>`);
  return dir;
}

// A static host as the common ones are: files gzipped for a browser that takes gzip, once each, as
// a host keeps them compressed rather than compressing at every request, with the time they were
// changed a day back, as published files have; when isolating, the two cross-origin isolation
// headers on every file; and, for the repeat visit, every answer held for the network's latency,
// so that the page's service worker waits for it too.
const gzipped = new Map();

function gzipOnce(file, body) {
  if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(body, { level: 9 }));
  return gzipped.get(file);
}

function serve(root, { isolating = false, latencyMs = 0 } = {}) {
  const server = http.createServer(async (request, response) => {
    if (latencyMs) {
      await new Promise((resolve) => {
        setTimeout(resolve, latencyMs);
      });
    }
    const name = new URL(request.url, 'http://host').pathname.slice(1) || 'index.html';
    let body;
    try {
      body = fs.readFileSync(path.join(root, name));
    } catch {
      response.writeHead(404);
      response.end();
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(name)] ?? 'application/octet-stream',
      'Last-Modified': new Date(Date.now() - 86400000).toUTCString(),
    };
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

// Runs in each page before its own scripts: notes, on the page's clock, when the start prompt is
// first on the screen, in the terminal's rows or in a <pre>, and when a key pressed is answered on
// the screen. Text in the page is on the screen no sooner than the page's first paint, which
// waits for its style sheets: the prompt's time is the later of the two.
function watchScreen(prompt) {
  window.benchTimes = {};
  const rowsText = () => [...document.querySelectorAll('.xterm-rows, pre')]
    .map((shown) => shown.textContent).join('\n');
  let keyDown = 0;
  let before = '';
  let inPage = 0;
  let painted = 0;
  const noteShown = () => {
    if (inPage && painted) window.benchTimes.prompt = Math.max(inPage, painted);
  };
  new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) {
      if (entry.name === 'first-contentful-paint') painted = entry.startTime;
    }
    noteShown();
  }).observe({ type: 'paint', buffered: true });
  new MutationObserver(() => {
    if (!inPage && rowsText().includes(prompt)) {
      inPage = performance.now();
      noteShown();
    }
    if (keyDown && rowsText() !== before) {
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

// A phone's profile in a page: the CPU four times slower, and the network slow 4G, or its
// throughput alone where the latency is the host's.
async function throttle(context, page, { latencyAtHost = false } = {}) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    latencyAtHost ? { ...slow4g, latency: 0 } : slow4g);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
}

// One visit from a new context: cold, no cache, or, with repeat, a second visit once a first has
// left the page's files kept, by its worker (once it is active, where the page has one) or the
// browser's cache. The time from the start of the navigation to the start prompt on the screen,
// and the bytes the page took over the network.
async function visit(url, {
  throttled = false, repeat = false, worker = false, answer = null,
} = {}) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  if (repeat) {
    const first = await context.newPage();
    await first.goto(url);
    if (worker) {
      await first.evaluate(() => navigator.serviceWorker.ready.then((registration) =>
        new Promise((resolve) => {
          if (registration.active.state === 'activated') resolve();
          else registration.active.addEventListener('statechange', resolve);
        })));
    }
    await first.close();
  }
  const page = await context.newPage();
  await page.addInitScript(watchScreen, texts.startPrompt);
  if (throttled) await throttle(context, page, { latencyAtHost: repeat });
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

// Enter pressed as soon as the start prompt is on the screen, until the first question shows;
// the time from the start of the navigation.
async function firstQuestionTime(page) {
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /^1\. /m.test(
    document.querySelector('.xterm-rows')?.innerText ?? ''), null, { polling: 'raf' });
  return page.evaluate(() => performance.now());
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

// The medians and range of one measure, taken alone in each round.
async function alone(measure, name, take, unit = 'ms') {
  if (!wanted(measure)) return;
  const values = [];
  for (let round = 0; round < rounds; ++round) values.push(await take());
  console.log(`${name.padEnd(44)} ${median(values).toFixed(1).padStart(8)} ${''.padStart(8)} ` +
    `${unit}   range ${spread(values)}`);
}

async function main() {
  const referenceDir = writeReference();
  const plainDir = writePlain();
  const plain = await serve(pageDir);
  const isolating = await serve(pageDir, { isolating: true });
  const reference = await serve(referenceDir);
  const plainReference = await serve(plainDir);
  const phoneHost = await serve(pageDir, { latencyMs: slow4g.latency });
  const plainPhoneHost = await serve(plainDir, { latencyMs: slow4g.latency });
  const at = (server) => `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch(chromiumOptions);
  try {
    console.log(`${rounds} paired rounds, medians; the ratio and the difference are taken ` +
      'within each round, with their range');
    console.log(`${''.padEnd(44)} ${'page'.padStart(8)} ${'other'.padStart(8)}`);
    // The start prompt's time at a visit to a server, as visit takes it.
    const prompt = (server, options) => async () => (await visit(at(server), options)).ms;
    const phone = { throttled: true };
    const again = { throttled: true, repeat: true };
    for (const [measure, name, first, second] of [
      ['cold', 'start prompt, cold, against the reference', prompt(plain), prompt(reference)],
      ['throttled', 'the same, 4x CPU throttling and slow 4G', prompt(plain, phone),
        prompt(reference, phone)],
      ['plain', 'start prompt, cold, against the plain page', prompt(plain),
        prompt(plainReference)],
      ['plainThrottled', 'the same, 4x CPU throttling and slow 4G', prompt(plain, phone),
        prompt(plainReference, phone)],
      ['repeat', 'repeat visit, phone, latency at the host',
        prompt(phoneHost, { ...again, worker: true }), prompt(plainPhoneHost, again)],
      ['hosts', 'first visit, plain host against isolating host', prompt(plain),
        prompt(isolating)],
    ]) {
      await paired(measure, name, first, second);
    }
    await paired('verdict', 'Enter to verdict, against a key\'s echo',
      async () => (await visit(at(plain), { answer: verdictTime })).answered,
      async () => (await visit(at(reference), { answer: echoTime })).answered);
    await alone('enter', 'Enter at the prompt\'s first moment to question 1, phone',
      async () => (await visit(at(plain), { throttled: true, answer: firstQuestionTime }))
        .answered);
    if (wanted('bytes')) {
      const game = await visit(at(plain));
      const bare = await visit(at(reference));
      console.log(`gzipped bytes loaded: page ${gzippedBytes(pageDir, game.loaded)}, reference ` +
        `${gzippedBytes(referenceDir, bare.loaded)}`);
    }
  } finally {
    await browser.close();
    for (const server of [plain, isolating, reference, plainReference, phoneHost, plainPhoneHost]) {
      server.close();
    }
    for (const dir of [referenceDir, plainDir]) fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
