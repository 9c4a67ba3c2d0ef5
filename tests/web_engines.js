// The three browser engines the page is tested in, each behind the same few calls: Chromium
// through playwright-core, Firefox ESR through puppeteer-core over WebDriver BiDi, and WebKitGTK's
// MiniBrowser through its WebDriver, WebKitWebDriver, on a display of its own under Xvfb. Only
// the browsers Debian ships, each started and ended here with all it started. Chromium and Firefox
// prefer Russian, as the page's players do; WebKitGTK names C, where the page speaks Russian too.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');

// Every new context is a window of its own, and a window of Chromium loads its address bar's
// suggestion lists as web pages of their own, half a second of CPU that a test never uses and that
// would run beside the page under test on a machine of two cores.
const chromiumOptions = {
  executablePath: '/usr/bin/chromium',
  chromiumSandbox: false,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,PreloadTopChromeWebUI',
    '--accept-lang=ru-RU,ru'],
};

// Run in a page before a screenshot: resolves once every transition on it has run its course, such
// as the score bar growing to a verdict's points, so that the picture shows what a test has just
// read.
function atRest() {
  return Promise.allSettled(document.getAnimations().map((moving) => moving.finished))
    .then(() => true);
}

/**
 * A tab of any engine, at the size it was opened with.
 * @typedef {object} Tab
 * @property {function(string): Promise<void>} goto  loads an address, up to its load event
 * @property {function(Function, *=): Promise<*>} evaluate  runs a function in the page with one
 *   argument that JSON can carry, and gives its result, awaited
 * @property {function(string): Promise<void>} press  a key, or keys held together with "+":
 *   "Enter", "Backspace", "Control+C"
 * @property {function(string): Promise<void>} type  a text, a key at a time
 * @property {function(string): Promise<void>} click  the element a CSS selector finds, clicked
 * @property {function(string): Promise<void>} screenshot  what the tab shows once it is at rest,
 *   into a PNG file
 * @property {function(): Promise<void>} reload  the page loaded anew
 * @property {function(string): Promise<InFrame>} frame  the page in the frame a CSS selector
 *   finds, for the calls that reach into it; keys go where the focus is, in the tab's own calls
 * @property {function(Function, *=): Promise<void>=} beforeScripts  runs a function, with one
 *   argument, in each page the tab loads from then on, before the page's own scripts; Chromium's
 *   and Firefox's tabs alone
 * @property {*} page  the engine's own page, for what only that engine can do
 */
/**
 * A page in a frame of a tab.
 * @typedef {{evaluate: function(Function, *=): Promise<*>, click: function(string): Promise<void>}}
 *   InFrame
 */

// Playwright's and Puppeteer's pages answer most calls alike; keys held together, and scripts
// run before a page's own, they do not.
function tabOfPage(page, { combos }) {
  return {
    page,
    beforeScripts: (fn, arg) => (page.addInitScript ? page.addInitScript(fn, arg) :
      page.evaluateOnNewDocument(fn, arg)),
    goto: async (url) => {
      await page.goto(url);
    },
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    press: async (keys) => {
      if (combos || !keys.includes('+')) {
        await page.keyboard.press(keys);
        return;
      }
      const held = keys.split('+');
      const last = held.pop();
      for (const key of held) await page.keyboard.down(key);
      await page.keyboard.press(last.toLowerCase());
      for (const key of held.reverse()) await page.keyboard.up(key);
    },
    type: (text) => page.keyboard.type(text),
    click: (selector) => page.click(selector),
    screenshot: async (file) => {
      await page.evaluate(atRest);
      await page.screenshot({ path: file });
    },
    reload: async () => {
      await page.reload();
    },
    frame: async (selector) => {
      const frame = await (await page.waitForSelector(selector)).contentFrame();
      return {
        evaluate: (fn, arg) => frame.evaluate(fn, arg),
        click: (inside) => frame.click(inside),
      };
    },
  };
}

async function openChromium() {
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch(chromiumOptions);
  const contexts = [];
  return {
    name: 'chromium',
    browser,
    async newTab({ width = 1000, height = 900, touch = false } = {}) {
      const context = await browser.newContext({
        viewport: { width, height }, isMobile: touch, hasTouch: touch,
      });
      contexts.push(context);
      const page = await context.newPage();
      page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
      return tabOfPage(page, { combos: true });
    },
    async closeTabs() {
      for (const context of contexts.splice(0)) await context.close();
    },
    close: () => browser.close(),
  };
}

async function openFirefox() {
  const puppeteer = require('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    // No update checks, telemetry or other traffic of the browser's own.
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false,
      'intl.accept_languages': 'ru-RU, ru',
    },
  });
  const contexts = [];
  return {
    name: 'firefox',
    browser,
    async newTab({ width = 1000, height = 900, touch = false } = {}) {
      const context = await browser.createBrowserContext();
      contexts.push(context);
      const page = await context.newPage();
      await page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
      page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
      return tabOfPage(page, { combos: false });
    },
    async closeTabs() {
      for (const context of contexts.splice(0)) await context.close();
    },
    close: () => browser.close(),
  };
}

// A port no one listens on now, for a server that cannot be told to take any.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts Xvfb on a display it chooses itself, and gives the display's name.
function startDisplay() {
  const display = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1400x24', '-nolisten',
    'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let said = '';
  display.stderr.on('data', (chunk) => {
    said += chunk;
  });
  return new Promise((resolve, reject) => {
    display.stdio[3].on('data',
      (chunk) => resolve({ process: display, name: `:${String(chunk).trim()}` }));
    display.on('exit', (code) => reject(new Error(`Xvfb exited with ${code}: ${said}`)));
  });
}

function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.on('exit', resolve);
    child.kill();
  });
}

const webdriverElement = 'element-6066-11e4-a52e-4f735466cecf';
// The keys WebDriver names by code points of its own.
const webdriverKeys = { Enter: '\uE007', Backspace: '\uE003', Control: '\uE009', Tab: '\uE004' };

function webkitBrowser() {
  for (const dir of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
    for (const api of ['webkit2gtk-4.1', 'webkitgtk-6.0', 'webkit2gtk-4.0']) {
      const binary = `${dir}/${api}/MiniBrowser`;
      if (fs.existsSync(binary)) return binary;
    }
  }
  throw new Error('no MiniBrowser: apt-get install webkit2gtk-driver');
}

async function openWebKit() {
  const display = await startDisplay();
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    // WebKitGTK names the browser's language by the C library's locale, and needs a Russian one
    // installed to prefer Russian; C.UTF-8 it names "C", and the page speaks Russian there as it
    // does wherever English does not come first (LC_ALL=C it would name English).
    env: { ...process.env, DISPLAY: display.name, LIBGL_ALWAYS_SOFTWARE: '1', LC_ALL: 'C.UTF-8' },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body, { timeoutMs } = {}) {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: timeoutMs ? AbortSignal.timeout(timeoutMs) : undefined,
    });
    const answer = await response.json();
    if (!response.ok) {
      const { error, message } = answer.value ?? {};
      throw new Error(`WebDriver ${method} ${path}: ${error}: ${message}`);
    }
    return answer.value;
  }
  // The driver answers once it listens.
  for (let tries = 0; ; ++tries) {
    try {
      await call('GET', '/status');
      break;
    } catch (error) {
      if (tries > 100 || driver.exitCode !== null) {
        await ended(display.process);
        throw new Error(`WebKitWebDriver did not start: ${error.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const sessions = [];
  return {
    name: 'webkit',
    // One browser a tab: each session starts a MiniBrowser of its own, with nothing kept from
    // another.
    async newTab({ width = 1000, height = 900 } = {}) {
      const capabilities = {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: webkitBrowser(), args: ['--automation'] },
        },
      };
      // Now and then a MiniBrowser cannot reach the display as it starts, and its driver waits
      // for it without end: a browser that has not started in two minutes is started again, once.
      const startSession = () => call('POST', '/session', { capabilities }, { timeoutMs: 120000 });
      const { sessionId } = await startSession().catch((error) => {
        console.log(`# MiniBrowser did not start (${error.message}); starting it again`);
        return startSession();
      });
      sessions.push(sessionId);
      const session = (method, path, body) => call(method, `/session/${sessionId}${path}`, body);
      await session('POST', '/window/rect', { width, height });
      const keys = (actions) => session('POST', '/actions', {
        actions: [{ type: 'key', id: 'keyboard', actions }],
      });
      const named = (key) => webdriverKeys[key] ?? key.toLowerCase();
      const evaluate = (fn, arg) => session('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
          Promise.resolve((${fn}).apply(null, [arguments[0]])).then(done,
            (error) => done({ thrown: String(error) }));`,
        args: [arg ?? null],
      }).then((value) => {
        const thrown = value && typeof value === 'object' && 'thrown' in value;
        if (thrown) throw new Error(value.thrown);
        return value;
      });
      const click = async (selector) => {
        const element =
          await session('POST', '/element', { using: 'css selector', value: selector });
        await session('POST', `/element/${element[webdriverElement]}/click`, {});
      };
      return {
        page: null,
        goto: (url) => session('POST', '/url', { url }),
        evaluate,
        press: async (combo) => {
          const held = combo.split('+').map(named);
          const last = held.pop();
          await keys([...held.map((value) => ({ type: 'keyDown', value })),
            { type: 'keyDown', value: last }, { type: 'keyUp', value: last },
            ...held.reverse().map((value) => ({ type: 'keyUp', value }))]);
        },
        type: (text) => keys([...text].flatMap((value) => [{ type: 'keyDown', value },
          { type: 'keyUp', value }])),
        click,
        // WebKitGTK on Xvfb paints with the processor alone, up to seconds behind the page: a
        // screenshot is kept once it stops changing.
        screenshot: async (file) => {
          let last = '';
          for (let tries = 0; tries < 20; ++tries) {
            const shown = await session('GET', '/screenshot');
            if (shown === last) break;
            last = shown;
            await new Promise((resolve) => setTimeout(resolve, 500));
          }
          fs.writeFileSync(file, Buffer.from(last, 'base64'));
        },
        reload: () => session('POST', '/refresh', {}),
        // The session's calls go into the frame from here on.
        frame: async (selector) => {
          const element =
            await session('POST', '/element', { using: 'css selector', value: selector });
          await session('POST', '/frame', { id: element });
          return { evaluate, click };
        },
      };
    },
    async closeTabs() {
      for (const id of sessions.splice(0)) await call('DELETE', `/session/${id}`).catch(() => {});
    },
    async close() {
      await this.closeTabs();
      await ended(driver);
      await ended(display.process);
    },
  };
}

const engines = { chromium: openChromium, firefox: openFirefox, webkit: openWebKit };

// Starts the engine named; its tabs come from newTab, and close ends it and all it started.
function openEngine(name) {
  const open = engines[name];
  if (!open) throw new Error(`no engine ${name}: chromium, firefox or webkit`);
  return open();
}

module.exports = { atRest, chromiumOptions, openEngine };
