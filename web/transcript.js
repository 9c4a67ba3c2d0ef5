// What the game writes, read for people: the live region a screen reader speaks from, the question
// in large type with the answer being typed after it, what the game has said since the player's
// last line in large type above it, and the score on its way to the goal.
import { announce } from './game.js';
import {
  firstScreen, inEnglish, nowAnswer, nowQuestion, said, scoreMeter, spoken,
} from './screen.js';

// What the game writes, said by a screen reader as soon as it is written: each write whole, as
// one announcement, a line to a paragraph, with the banner's frame left out. The region is
// polite: a verdict and the next question come a moment apart, and an assertive region would
// cut the verdict off with the question; a polite one says both in turn, and, with nothing else
// to say while the player thinks, says the question at once.
const frameCharacters = /[\u2500-\u257f]/g;

function speak(text) {
  const lines = text.split('\n')
    .map((line) => line.replace(frameCharacters, ' ').replace(/\s+/g, ' ').trim())
    .filter((line) => line);
  if (lines.length === 0) return;
  const said = document.createElement('div');
  for (const line of lines) {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    said.append(paragraph);
  }
  spoken.append(said);
}

/**
 * The scoring, as the game hands it over when it starts (its console's goalIs and gradeIs), so
 * that the page counts the score as the game does, from the verdicts the game writes.
 * @typedef {object} Scoring
 * @property {number} goal  the points that win; 0 until the game has said
 * @property {number} wrongPoints  what a wrong answer adds (a loss)
 * @property {string} wrongVerdict  how a wrong answer's verdict begins
 * @property {Map<string, number>} grades  each right answer's verdict word, and its points
 */

/** @returns {Scoring} */
export function newScoring() {
  return { goal: 0, wrongPoints: 0, wrongVerdict: '', grades: new Map() };
}

// Until the game has said what the goal is, the meter keeps its place on the page, empty.
export function showScore(scoring, score) {
  const known = scoring.goal > 0;
  scoreMeter.classList.toggle('unknown', !known);
  if (!known) return;
  // Below zero, and past the goal, the bar stays at its end; the number says how far.
  const shown = Math.max(0, Math.min(score, scoring.goal));
  scoreMeter.setAttribute('aria-valuemax', String(scoring.goal));
  scoreMeter.setAttribute('aria-valuenow', String(shown));
  scoreMeter.setAttribute('aria-valuetext',
    inEnglish ? `${score} of ${scoring.goal}` : `${score} из ${scoring.goal}`);
  scoreMeter.querySelector('.fill').style.transform = `scaleX(${shown / scoring.goal})`;
  scoreMeter.querySelector('.points').textContent = `${score} / ${scoring.goal}`;
  scoreMeter.classList.toggle('below', score < 0);
}

// The terminal draws each write, and each key typed, in the next frame; the page around it
// follows in the same frame, just after the terminal has drawn. The terminal measures every
// character it has not drawn before, and each measure lays out what has changed on the page
// since the last frame: changed first, the page would be laid out again in the middle of the
// terminal's drawing, and its answers would show later.
let due = [];

function inTheFrame(change) {
  if (due.length === 0) {
    requestAnimationFrame(() => {
      const changes = due;
      due = [];
      for (const run of changes) run();
    });
  }
  due.push(change);
}

// What a write adds to the score: a verdict's points, or null for any other write.
function pointsOf(scoring, text) {
  if (scoring.grades.has(text)) return scoring.grades.get(text);
  if (scoring.wrongVerdict && text.startsWith(scoring.wrongVerdict)) return scoring.wrongPoints;
  return null;
}

// What the game has said since the player last sent a line, each whole line but the banner's
// frame and the blank ones, large on a phone: the start prompt, a verdict, the win and the
// summary. The line left open is the question, shown apart.
const inTheFrameBox = /[\u2500-\u257f]/;

function showSaid(g) {
  const lines = g.heard.split('\n').slice(0, -1)
    .filter((line) => line.trim() && !inTheFrameBox.test(line));
  if (lines.join('\n') === [...said.children].map((line) => line.textContent).join('\n')) return;
  said.replaceChildren(...lines.map((line) => {
    const paragraph = document.createElement('p');
    paragraph.textContent = line;
    return paragraph;
  }));
}

// Once the player has sent a line, or the game is over, what the game said before is answered;
// once it is over, the question left open too, and the words of how it ended take its place.
export function forgetSaid(g) {
  inTheFrame(() => {
    g.heard = '';
    showSaid(g);
    if (g.over) {
      nowQuestion.textContent = '';
      nowAnswer.textContent = '';
    }
  });
}

// One write of game g, as text: said, counted if it is a verdict, and, while it leaves a line
// open, the question the player answers on that line, which a phone shows large. The first
// screen of index.html gives way to the terminal in the frame that draws the game's own.
export function transcribe(g, text) {
  inTheFrame(() => showWrite(g, text));
}

function showWrite(g, text) {
  firstScreen.remove();
  speak(text);
  const points = pointsOf(g.scoring, text);
  if (points !== null) {
    g.score += points;
    showScore(g.scoring, g.score);
  }
  g.openLine = (g.openLine + text).split('\n').at(-1);
  nowQuestion.textContent = g.openLine.trim();
  g.heard += text;
  showSaid(g);
  if (!g.won && g.scoring.goal > 0 && g.score >= g.scoring.goal) {
    g.won = true;
    announce();
  }
}

// The line as the player has typed it so far, after the large question; a screen reader hears it
// change.
export function showAnswer(line) {
  inTheFrame(() => {
    nowAnswer.textContent = line;
  });
}

// A new game's transcript starts empty, with nothing of the game before still to come.
export function clearTranscript() {
  due = [];
  spoken.replaceChildren();
  said.replaceChildren();
  nowQuestion.textContent = '';
  nowAnswer.textContent = '';
}
