// The web page as a child meets it, at a phone's, a tablet's and a laptop's size: the question and
// every line the game says in large type on a phone, the score on its way to the goal, keys named
// as the game names them, the answer heard as it is typed, a clear end, a toggle that says what it
// does, the page's words in one language, the browser's, and the game's first screen before any
// script has run, with an Enter tapped there kept for the game.
// Usage: node web_child_test.js ENGINE PAGE_DIR ARTEFACT_DIR, ENGINE chromium or firefox
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, test } = require('node:test');
const { openEngine } = require('./web_engines');
const {
  texts, serveFolder, stopServer, screen, waitFor, waitForScreen, waitForStatus, atStartPrompt,
  nextQuestion, playWholeGame,
} = require('./web_page');

const [engineName, pageDir, artefactDir] = process.argv.slice(2);

let engine = null;
let server = null;
let url = '';

before(async () => {
  fs.mkdirSync(artefactDir, { recursive: true });
  engine = await openEngine(engineName);
  server = await serveFolder({ root: pageDir });
  url = `http://127.0.0.1:${server.address().port}/`;
});

after(async () => {
  await engine?.close();
  if (server) await stopServer(server);
});

afterEach(() => engine.closeTabs());

async function open(size) {
  const tab = await engine.newTab(size);
  await tab.goto(url);
  await waitForScreen(tab, atStartPrompt, 'start prompt');
  return tab;
}

// What the page shows beside the terminal, read as a player sees it, in the frame that draws what
// was last typed or written: the large line, the score meter, the keys and the toggle.
function look(tab) {
  return tab.evaluate(async () => {
    await new Promise((resolve) => {
      requestAnimationFrame(resolve);
    });
    const box = (element) => {
      const { width, height } = element.getBoundingClientRect();
      return { width, height };
    };
    const now = document.getElementById('now');
    const said = document.getElementById('said');
    const meter = document.getElementById('score');
    const keys = [...document.querySelectorAll('#keypad button')];
    const newGame = document.getElementById('new-game');
    const toggle = document.getElementById('keypad-toggle');
    return {
      now: {
        question: document.getElementById('now-question').textContent,
        answer: document.getElementById('now-answer').textContent,
        live: document.getElementById('now-answer').getAttribute('aria-live'),
        fontSize: parseFloat(getComputedStyle(now).fontSize),
        shown: box(now).width > 1 && box(now).height > 1,
      },
      said: {
        lines: [...said.children].map((line) => line.textContent),
        fontSize: parseFloat(getComputedStyle(said).fontSize),
        shown: said.getClientRects().length > 0 && box(said).width > 1,
        inWindow: said.getBoundingClientRect().bottom <= window.innerHeight,
        outsideTerminal: !document.getElementById('terminal').contains(said),
      },
      meter: {
        role: meter.getAttribute('role'),
        hidden: meter.hidden,
        value: Number(meter.getAttribute('aria-valuenow')),
        max: Number(meter.getAttribute('aria-valuemax')),
        text: meter.getAttribute('aria-valuetext'),
        shown: meter.textContent.trim(),
      },
      keys: keys.map((key) => ({
        key: key.dataset.key,
        name: key.getAttribute('aria-label') ?? key.innerText.replace(/\s+/g, ' ').trim(),
        text: key.innerText.replace(/\s+/g, ' ').trim(),
        disabled: key.disabled,
        // Within a pixel, as a page scrolled to it ends at a fraction of one.
        inWindow: key.getBoundingClientRect().bottom <= window.innerHeight + 1 &&
          key.getBoundingClientRect().top >= -1,
        shown: !key.hidden && key.getClientRects().length > 0,
        ...box(key),
      })),
      keypadWidth: box(document.querySelector('#keypad .keys')).width,
      newGame: { hidden: newGame.hidden, ...box(newGame) },
      toggle: {
        text: toggle.innerText.replace(/\s+/g, ' ').trim(),
        pressed: toggle.getAttribute('aria-pressed'),
      },
    };
  });
}

async function showKeys(tab) {
  if ((await look(tab)).toggle.pressed !== 'true') await tab.click('#keypad-toggle');
}

const tap = async (tab, keys) => {
  for (const key of keys) await tab.click(`#keypad [data-key="${key}"]`);
};

// What the game has said since the player's last line, as a phone shows it in large type beside
// the terminal, and a wider screen only in the terminal.
function assertSaid(seen, size, expected, what) {
  if (!size.large) {
    assert.equal(seen.said.shown, false, `${what} stands in the terminal alone`);
    return;
  }
  assert.deepEqual(seen.said.lines, expected, what);
  if (expected.length === 0) return;
  assert.ok(seen.said.shown && seen.said.outsideTerminal && seen.said.inWindow,
    `${what} stands in the window, outside the terminal`);
  assert.ok(seen.said.fontSize >= 20, `${what} in a font of ${seen.said.fontSize} px`);
}

const startPrompt = texts.banner.slice(-3, -1);

// Phones upright, a tablet, a laptop; on a phone the question stands in large type.
const sizes = [
  { width: 320, height: 568, touch: true, large: true },
  { width: 390, height: 844, touch: true, large: true },
  { width: 820, height: 1180, touch: true, large: false },
  { width: 1366, height: 768, touch: false, large: false },
];

for (const size of sizes) {
  const shot = (name) => path.join(artefactDir, `${engineName}-child-${size.width}-${name}.png`);

  test(`a game at ${size.width}x${size.height}: the question, the score, the keys, the end`,
    async () => {
      const tab = await open(size);
      await showKeys(tab);
      await tab.screenshot(shot('start'));
      let seen = await look(tab);
      assertSaid(seen, size, startPrompt, 'the start prompt');
      const names = Object.fromEntries(seen.keys.map(({ key, name }) => [key, name]));
      assert.equal(names.enter, 'Ввод (Enter)');
      assert.match(seen.keys.find((key) => key.key === 'enter').text, /^Ввод ⏎ Enter$/);
      assert.equal(names.stop, 'Стоп (Ctrl+C)');
      assert.equal(seen.meter.role, 'meter');
      assert.equal(seen.meter.max, texts.goal);
      assert.equal(seen.meter.value, 0);
      if (size.width >= 600) {
        for (const key of seen.keys) {
          assert.ok(key.width >= 64, `the key ${key.key} is ${key.width} px wide on a tablet`);
        }
      }

      // The score after each verdict, as the screen shows it, against the meter.
      let score = 0;
      const checkMeter = async (verdict, n) => {
        score += verdict in texts.points ? texts.points[verdict] : texts.wrongPoints;
        seen = await look(tab);
        assert.equal(seen.meter.text, `${score} из ${texts.goal}`, `the score after question ${n}`);
        assert.equal(seen.meter.value, Math.max(0, Math.min(score, texts.goal)));
        assert.equal(seen.meter.shown, `${score} / ${texts.goal}`);
      };
      // The first answer right, the second wrong, each tapped, the rest typed; the large lines
      // checked as each is typed: the question, and the verdict on the answer before, which
      // after the wrong one is its whole line with the right product.
      let wrongLine = '';
      const play = {
        start: (t) => tap(t, ['enter']),
        answer: async (t, n, product, asked) => {
          const verdict = (await screen(t)).at(-2);
          if (n > 1) await checkMeter(verdict, n - 1);
          if (n === 1) assertSaid(await look(t), size, [], 'the start prompt, once answered');
          else if (n === 3) assertSaid(await look(t), size, [wrongLine], 'the wrong answer');
          else assertSaid(await look(t), size, [verdict], `the verdict on answer ${n - 1}`);
          if (n === 2) {
            const [, x, y] = /(\d+) x (\d+)/.exec(asked).map(Number);
            wrongLine = texts.wrong(x, y);
          }
          const answer = String(n === 2 ? product + 1 : product);
          if (n <= 2) await tap(t, [...answer]);
          else await t.type(answer);
          seen = await look(t);
          assert.equal(seen.now.question, asked, 'the large line is the question');
          assert.equal(seen.now.answer, answer, 'the large line shows the answer typed');
          assert.equal(seen.now.live, 'polite');
          assert.equal(seen.now.shown, size.large);
          if (size.large) assert.ok(seen.now.fontSize >= 24, `a font of ${seen.now.fontSize} px`);
          if (n === 2) await t.screenshot(shot('answering'));
          if (n <= 2) await tap(t, ['enter']);
          else await t.press('Enter');
          return { echo: answer, value: Number(answer) };
        },
      };
      const { count, lines } = await playWholeGame(tab, play);
      await checkMeter(lines[lines.indexOf(texts.won) - 2], 'the last');
      assert.ok(score >= texts.goal);
      await tab.screenshot(shot('summary'));
      const before = await look(tab);
      // The time line's figures vary; the screen's own is checked by playWholeGame.
      const timeLine = lines.at(-4);
      assertSaid(before, size, [lines[lines.indexOf(texts.won) - 2], texts.won, texts.asked(count),
        texts.errors(1), timeLine, texts.exitPrompt[1]], 'the win and the summary');
      // At the win the last Enter alone is left to press, and in the window.
      for (const key of before.keys) {
        assert.equal(key.disabled, key.key !== 'enter', `the key ${key.key} at the win`);
        if (key.key === 'enter' && size.touch) assert.ok(key.inWindow, 'Enter in the window');
      }
      await tap(tab, ['enter']);
      await waitForStatus(tab);
      seen = await look(tab);
      assertSaid(seen, size, [], 'the summary once the game is over');
      await tab.screenshot(shot('end'));
      for (const key of seen.keys.filter((k) => k.key !== 'stop')) {
        assert.equal(key.disabled, true, `the key ${key.key} is out of use`);
        const was = before.keys.find((k) => k.key === key.key);
        assert.deepEqual([key.width, key.height], [was.width, was.height]);
      }
      assert.equal(seen.keys.find((k) => k.key === 'stop').shown, false);
      assert.equal(seen.newGame.hidden, false);
      assert.ok(seen.newGame.height >= 48, `the new-game button is ${seen.newGame.height} px tall`);
      assert.ok(Math.abs(seen.newGame.width - seen.keypadWidth) < 1,
        `the new-game button is ${seen.newGame.width} px wide, the keys ${seen.keypadWidth}`);
      const said = await screen(tab);
      assert.ok(said.includes(texts.won));
    });
}

test('the toggle says what a tap on it does', async () => {
  const tab = await open({ width: 1366, height: 768 });
  let seen = await look(tab);
  assert.deepEqual(seen.toggle, { text: 'Показать кнопки', pressed: 'false' });
  await tab.click('#keypad-toggle');
  seen = await look(tab);
  assert.deepEqual(seen.toggle, { text: 'Спрятать кнопки', pressed: 'true' });
  assert.ok(seen.keys.every((key) => key.shown));
  await tab.click('#keypad-toggle');
  seen = await look(tab);
  assert.deepEqual(seen.toggle, { text: 'Показать кнопки', pressed: 'false' });
  assert.ok(seen.keys.every((key) => !key.shown));
});

test('a game stopped: the words in a few lines, the exit status folded away', async () => {
  const tab = await open({ width: 390, height: 844, touch: true });
  await showKeys(tab);
  await tap(tab, ['enter']);
  await nextQuestion(tab, 1);
  await tap(tab, ['stop']);
  await waitForStatus(tab);
  const status = await tab.evaluate(() => {
    const line = document.getElementById('status');
    const detail = line.querySelector('details');
    return {
      lines: line.innerText.trim().split('\n'),
      folded: detail ? !detail.open : null,
      detail: detail && (detail.open = true) && detail.innerText.trim().split('\n'),
    };
  });
  assert.deepEqual(status.lines, ['Игра остановлена кнопкой «Стоп».', 'Подробнее']);
  assert.equal(status.folded, true);
  assert.deepEqual(status.detail, ['Подробнее', 'код выхода 2']);
});

// The page's own words, as they are shown, in each language; where the page is Russian, the
// English it shows is the names of keys that the game's own prompt names.
const pageWords = {
  ru: { title: 'Таблица умножения на время', toggle: 'Спрятать кнопки', help: 'Как играть',
    stopped: 'Игра остановлена кнопкой «Стоп».', detail: 'Подробнее' },
  en: { title: 'Times table quiz', toggle: 'Hide keys', help: 'How to play',
    stopped: 'Stopped with the Stop key.', detail: 'Details' },
};
const otherScript = { ru: /[a-z]/i, en: /[а-яё]/i };
const keyNames = /Enter|Ctrl\+[CD]/g;

for (const { languages, lang } of [
  { languages: ['ru-RU'], lang: 'ru' },
  { languages: ['en-US'], lang: 'en' },
  { languages: ['de-DE'], lang: 'ru' },
  { languages: ['en-GB', 'ru'], lang: 'en' },
]) {
  test(`the page's words in one language, ${lang}, for a browser of ${languages.join(', ')}`,
    async () => {
      const tab = await engine.newTab({ width: 390, height: 844, touch: true });
      await tab.beforeScripts((list) => {
        Object.defineProperty(Navigator.prototype, 'languages', { get: () => list });
      }, languages);
      await tab.goto(url);
      await waitForScreen(tab, atStartPrompt, 'start prompt');
      await showKeys(tab);
      await tap(tab, ['enter']);
      await nextQuestion(tab, 1);
      await tap(tab, ['stop']);
      await waitForStatus(tab);
      await tab.evaluate(() => {
        document.querySelector('.help').open = true;
      });
      const shown = await tab.evaluate(() => {
        const text = (selector) => document.querySelector(selector).innerText.trim();
        return {
          lang: document.documentElement.lang,
          title: document.title,
          toggle: text('#keypad-toggle'),
          help: text('.help summary'),
          status: text('#status').split('\n'),
          words: ['#keypad', '#new-game', '#keypad-toggle-line', '.help', '#status'].map(text),
        };
      });
      await tab.screenshot(path.join(artefactDir, `${engineName}-child-words-${languages}.png`));
      const words = pageWords[lang];
      assert.equal(shown.lang, lang);
      assert.deepEqual([shown.title, shown.toggle, shown.help, ...shown.status.slice(0, 2)],
        [words.title, words.toggle, words.help, words.stopped, words.detail]);
      for (const part of shown.words) {
        assert.doesNotMatch(part.replace(keyNames, ''), otherScript[lang], part);
      }
      // The game's texts are the game's.
      assert.deepEqual((await screen(tab)).slice(0, texts.banner.length), texts.banner);
    });
}

// Run in the page before its own scripts: keeps what the game writes before it first asks for
// input, and counts the frames that begin with neither the page's first screen nor the game's
// start prompt on the screen, once the first screen has been there.
function watchFirstScreen() {
  window.firstWrites = [];
  window.blankFrames = 0;
  let reading = false;
  let made = null;
  Object.defineProperty(globalThis, 'createQuiz', {
    configurable: true,
    get: () => made && ((module) => {
      const { writeTerminal, takeInput } = module;
      Object.assign(module, {
        writeTerminal: (bytes) => {
          if (!reading) window.firstWrites.push(...bytes);
          writeTerminal(bytes);
        },
        takeInput: () => {
          reading = true;
          return takeInput();
        },
      });
      return made(module);
    }),
    set: (value) => {
      made = value;
    },
  });
  let firstSeen = false;
  const frame = () => {
    const first = document.getElementById('first-screen');
    const rows = document.querySelector('.xterm-rows')?.textContent ?? '';
    firstSeen ||= first !== null;
    if (firstSeen && !first && !rows.includes('Начинаем?')) window.blankFrames += 1;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

test('before any script has run, the game\'s first screen, and an Enter tapped there kept',
  async () => {
    const site = { root: pageDir, held: ['timesquiz.js', 'page.js'] };
    const slow = await serveFolder(site);
    try {
      const tab = await engine.newTab({ width: 390, height: 844, touch: true });
      await tab.beforeScripts(watchFirstScreen);
      const arrived = tab.goto(`http://127.0.0.1:${slow.address().port}/`);
      const first = await waitFor(tab, (t) => t.evaluate(() => {
        const screenFirst = document.getElementById('first-screen');
        const enter = document.querySelector('#keypad [data-key="enter"]');
        // Nothing is drawn before the style sheets have come.
        const styled = [...document.querySelectorAll('link[rel="stylesheet"]')]
          .every((link) => link.sheet?.cssRules.length > 0);
        if (!screenFirst || !enter || !styled) return null;
        const said = document.getElementById('said');
        return {
          bytes: [...new TextEncoder().encode(screenFirst.textContent)],
          fontSize: parseFloat(getComputedStyle(screenFirst).fontSize),
          said: [...said.children].map((line) => line.textContent.replace(/\s+/g, ' ')),
          saidFontSize: parseFloat(getComputedStyle(said).fontSize),
          enterShown: enter.getClientRects().length > 0,
          touch: matchMedia('(pointer: coarse)').matches,
          scriptRan: 'timesquizTest' in globalThis,
        };
      }).catch(() => null), (seen) => seen !== null, 'the first screen');
      await tab.screenshot(path.join(artefactDir, `${engineName}-child-first-screen.png`));
      assert.equal(first.scriptRan, false);
      assert.ok(first.fontSize >= 9, `the first screen in a font of ${first.fontSize} px`);
      assert.deepEqual(first.said, startPrompt);
      assert.ok(first.saidFontSize >= 20, `the start prompt in a font of ${first.saidFontSize} px`);
      // Firefox's touch emulation leaves the pointer fine, and there the keyboard's Enter is
      // typed ahead.
      assert.equal(first.enterShown, first.touch, 'the Enter key on the screen of a touch screen');
      if (first.touch) await tap(tab, ['enter']);
      else await tab.press('Enter');
      site.release();
      await arrived;
      const { lines } = await nextQuestion(tab, 1);
      // The terminal's buffer holds the question before the frame that draws it.
      const written = await tab.evaluate(async () => {
        await new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(resolve));
        });
        return {
          bytes: window.firstWrites,
          blankFrames: window.blankFrames,
          copies: document.querySelectorAll('#first-screen').length,
        };
      });
      assert.deepEqual(first.bytes, written.bytes, 'the first screen is what the game writes');
      assert.deepEqual(written, { bytes: written.bytes, blankFrames: 0, copies: 0 });
      assert.deepEqual(lines.slice(0, -1), [...texts.banner, '']);
    } finally {
      await stopServer(slow);
    }
  });

test('while the game\'s code is on its way, the start prompt stands large, then the game plays',
  async () => {
    const site = { root: pageDir, held: ['timesquiz.wasm'] };
    const slow = await serveFolder(site);
    try {
      const tab = await engine.newTab({ width: 390, height: 844, touch: true });
      await tab.goto(`http://127.0.0.1:${slow.address().port}/`);
      const seen = await waitFor(tab, (t) => t.evaluate(async () => {
        if (!globalThis.timesquizTest?.status().startsWith('Загрузка…')) return null;
        await new Promise((resolve) => {
          requestAnimationFrame(() => requestAnimationFrame(resolve));
        });
        const said = document.getElementById('said');
        return {
          said: [...said.children].map((line) => line.textContent.replace(/\s+/g, ' ')),
          shown: said.getClientRects().length > 0 &&
            getComputedStyle(said).visibility === 'visible',
        };
      }).catch(() => null), (shown) => shown !== null, 'the game loading');
      assert.deepEqual(seen, { said: startPrompt, shown: true });
      site.release();
      await waitForScreen(tab, atStartPrompt, 'start prompt');
      await tab.press('Enter');
      await nextQuestion(tab, 1);
    } finally {
      await stopServer(slow);
    }
  });
