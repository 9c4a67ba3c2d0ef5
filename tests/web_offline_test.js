// The web page beyond a host's first visit, in headless Chromium: the page installable as an app,
// and the page opened as a file. (A new build on the host is played in every engine, in
// web_everywhere_test.js.)
// Usage: node web_offline_test.js PAGE_DIR ARTEFACT_DIR
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { chromium } = require('playwright-core');
const { chromiumOptions } = require('./web_engines');
const { serveFolder, stopServer, waitForScreen, atStartPrompt } = require('./web_page');

const [pageDir, artefactDir] = process.argv.slice(2);

async function newPage(browserOrContext, options) {
  const page = await browserOrContext.newPage(options);
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  return page;
}

let browser = null;

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  browser = await chromium.launch(chromiumOptions);
});

after(() => browser?.close());

// Chromium's own check, which a browser outside incognito runs before it offers to install.
test('the page can be installed as an app', async () => {
  const plain = await serveFolder({ root: pageDir });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'timesquiz-profile-'));
  const installing = await chromium.launchPersistentContext(profile, chromiumOptions);
  try {
    const app = await newPage(installing);
    await app.goto(`http://127.0.0.1:${plain.address().port}/`);
    await waitForScreen(app, atStartPrompt, 'start prompt');
    // As an installed app plays offline, its worker is part of what is checked.
    await app.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await installing.newCDPSession(app);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await installing.close();
    await stopServer(plain);
    fs.rmSync(profile, { recursive: true, force: true });
  }
});

// Chromium as it ships runs no module from a file, so there is no test hook: the page's words are
// read off the page. A browser that does run the page's script from a file must leave the page as
// the words have it, with nothing to type or tap, on a touch screen too.
for (const { where, modulesRun, screenshot } of [
  { where: 'where no module runs', modulesRun: false, screenshot: 'file.png' },
  { where: 'where its script runs, with touch', modulesRun: true, screenshot: 'file-touch.png' },
]) {
  test(`opened as a file, the page says how to open it, ${where}`, async () => {
    const fileBrowser = modulesRun ? await chromium.launch({
      ...chromiumOptions, args: [...chromiumOptions.args, '--allow-file-access-from-files'],
    }) : browser;
    const context = await fileBrowser.newContext(modulesRun ?
      { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true } :
      { viewport: { width: 1000, height: 700 } });
    try {
      const file = await newPage(context);
      await file.goto(`file://${path.resolve(pageDir, 'index.html')}`);
      await file.waitForFunction(() => document.getElementById('status').textContent
        .includes('http.server'));
      if (modulesRun) await file.waitForFunction(() => globalThis.timesquizTest);
      const said = await file.textContent('#status');
      assert.match(said, /Страница открыта как файл, а игре нужен веб-сервер/);
      assert.match(said, /This page was opened as a file, and the game needs a web server/);
      assert.match(said, /GitHub Pages/);
      assert.equal(await file.isVisible('#terminal'), false, 'no empty terminal');
      assert.equal(await file.isVisible('#keypad'), false, 'no keys that do nothing');
      assert.equal(await file.isVisible('#keypad-toggle'), false, 'no button that does nothing');
      await file.screenshot({ path: path.join(artefactDir, screenshot) });
    } finally {
      await context.close();
      if (fileBrowser !== browser) await fileBrowser.close();
    }
  });
}
