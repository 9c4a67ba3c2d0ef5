// The web page as a child meets it, at a phone's, a tablet's and a laptop's size: the question in
// large type on a phone, the score on its way to the goal, keys named as the game names them, the
// answer heard as it is typed, a clear end, and a toggle that says what it does.
// Usage: node web_child_test.js ENGINE PAGE_DIR ARTEFACT_DIR, ENGINE chromium or firefox
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, afterEach, before, test } = require('node:test');
const { openEngine } = require('./web_engines');
const {
  texts, serveFolder, stopServer, screen, waitForScreen, waitForStatus, atStartPrompt,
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
        name: key.getAttribute('aria-label') ?? key.textContent.replace(/\s+/g, ' ').trim(),
        text: key.textContent.replace(/\s+/g, ' ').trim(),
        disabled: key.disabled,
        shown: !key.hidden && key.getClientRects().length > 0,
        ...box(key),
      })),
      keypadWidth: box(document.querySelector('#keypad .keys')).width,
      newGame: { hidden: newGame.hidden, ...box(newGame) },
      toggle: {
        text: toggle.textContent.replace(/\s+/g, ' ').trim(),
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
      // The first answer right, the second wrong, each tapped, the rest typed; the large line
      // checked as each is typed.
      const play = {
        start: (t) => tap(t, ['enter']),
        answer: async (t, n, product, asked) => {
          if (n > 1) await checkMeter((await screen(t)).at(-2), n - 1);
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
      const { lines } = await playWholeGame(tab, play);
      await checkMeter(lines[lines.indexOf(texts.won) - 2], 'the last');
      assert.ok(score >= texts.goal);
      await tab.screenshot(shot('summary'));
      const before = await look(tab);
      await tap(tab, ['enter']);
      await waitForStatus(tab);
      seen = await look(tab);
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
  assert.deepEqual(seen.toggle, { text: 'Показать кнопки · Show keys', pressed: 'false' });
  await tab.click('#keypad-toggle');
  seen = await look(tab);
  assert.deepEqual(seen.toggle, { text: 'Спрятать кнопки · Hide keys', pressed: 'true' });
  assert.ok(seen.keys.every((key) => key.shown));
  await tab.click('#keypad-toggle');
  seen = await look(tab);
  assert.deepEqual(seen.toggle, { text: 'Показать кнопки · Show keys', pressed: 'false' });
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
      lines: [...line.children].filter((part) => part.tagName === 'SPAN')
        .map((part) => part.textContent),
      folded: detail ? !detail.open : null,
      detail: detail?.textContent,
    };
  });
  assert.deepEqual(status.lines,
    ['Игра остановлена кнопкой «Стоп».', 'Stopped with the Stop key.']);
  assert.equal(status.folded, true);
  assert.match(status.detail, /код выхода 2 · exit status 2/);
});
