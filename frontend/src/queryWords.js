// What a row marks of the query: its words, taken apart by the syntax the
// native search reads (src/core/query.h), without the exclusions and filters,
// which match nothing that is shown.
const FILTER_KEYS = new Set(['ext', 'in', 'type', 'modified', 'size', 're']);

const isSpace = (character) => /\s/u.test(character);

// The text between the quote at `open` and the next quote (or the end), and
// where the word ends.
function quotedAt(text, open) {
  const close = text.indexOf('"', open + 1);
  return close < 0 ? [text.slice(open + 1), text.length] : [text.slice(open + 1, close), close + 1];
}

function endOfRun(text, at) {
  while (at < text.length && !isSpace(text[at])) at++;
  return at;
}

// { words, patterns }: the words every hit holds, as typed (a quoted one with
// its spaces), and the texts of the re: patterns.
export function queryWords(query) {
  const words = [];
  const patterns = [];
  const text = query ?? '';
  let at = 0;
  while (at < text.length) {
    if (isSpace(text[at])) {
      at++;
      continue;
    }
    // A "-" before more of the word excludes it; alone it is a word itself.
    const excluded = text[at] === '-' && at + 1 < text.length && !isSpace(text[at + 1]);
    if (excluded) at++;
    let word;
    if (text[at] === '"') {
      [word, at] = quotedAt(text, at);
    } else {
      const end = endOfRun(text, at);
      word = text.slice(at, end);
      const colon = word.indexOf(':');
      const key = colon > 0 ? word.slice(0, colon).toLowerCase() : '';
      if (!excluded && FILTER_KEYS.has(key)) {
        let value = word.slice(colon + 1);
        if (value.startsWith('"')) [value, at] = quotedAt(text, at + colon + 1);
        else at = end;
        if (key === 're' && value !== '') patterns.push(value);
        continue;
      }
      at = end;
    }
    if (!excluded && word !== '') words.push(word);
  }
  return { words, patterns };
}

// Letters that no decomposition relates to their plain form, as the native
// folding has them.
const PLAIN_FORMS = {
  '\u00e6': 'ae',
  '\u00f0': 'd',
  '\u00f8': 'o',
  '\u0111': 'd',
  '\u0127': 'h',
  '\u0131': 'i',
  '\u0142': 'l',
  '\u0153': 'oe',
  '\u0167': 't',
  '\u0180': 'b',
  '\u01b6': 'z',
  '\u01e5': 'g',
  '\u0268': 'i',
};

const ACCENTS = /[\u0300-\u036f]/gu;

// One character folded as the native search folds names: full case folding
// (upper, then lower case, comes closest in JavaScript: "ß" is "ss"), then
// the accents of Latin, Greek and Cyrillic letters dropped.
function foldCharacter(character) {
  let out = '';
  for (const folded of character.toUpperCase().toLowerCase()) {
    if (PLAIN_FORMS[folded]) {
      out += PLAIN_FORMS[folded];
      continue;
    }
    const decomposed = folded.normalize('NFD');
    out += decomposed.replace(ACCENTS, '') === decomposed ? folded : decomposed.replace(ACCENTS, '');
  }
  return out;
}

const lowerCharacter = (character) => character.toLowerCase();

// `text` changed one character at a time, with, for every UTF-16 unit of the
// result, where its character starts and ends in `text`; a character that
// changes into nothing (an accent on its own) belongs to the one before it.
function changedWithOffsets(text, change) {
  let changed = '';
  const starts = [];
  const ends = [];
  let offset = 0;
  for (const character of text) {
    const into = change(character);
    const end = offset + character.length;
    if (into === '' && ends.length > 0) ends[ends.length - 1] = end;
    for (let unit = 0; unit < into.length; unit++) {
      starts.push(offset);
      ends.push(end);
    }
    changed += into;
    offset = end;
  }
  return { changed, starts, ends };
}

// [from, to) ranges of `text`, in order, overlapping ones merged.
function merged(ranges) {
  const sorted = ranges.filter(([from, to]) => to > from).sort((a, b) => a[0] - b[0]);
  const out = [];
  for (const [from, to] of sorted) {
    const last = out.at(-1);
    if (last && from <= last[1]) last[1] = Math.max(last[1], to);
    else out.push([from, to]);
  }
  return out;
}

function firstPlaces(text, words, change) {
  const { changed, starts, ends } = changedWithOffsets(text, change);
  const ranges = [];
  for (const word of words) {
    const needle = changedWithOffsets(word, change).changed;
    const found = needle === '' ? -1 : changed.indexOf(needle);
    if (found >= 0) ranges.push([starts[found], ends[found + needle.length - 1]]);
  }
  return ranges;
}

// Where a row's name shows the query's words, as the name matched: folded,
// so "cafe" marks "Café" and "strasse" marks "Straße". Path words (holding
// "/") are matched against the whole path, not the name shown.
export function nameMarks(name, query) {
  if (!name) return [];
  const { words } = queryWords(query);
  return merged(firstPlaces(name, words.filter((word) => !word.includes('/')), foldCharacter));
}

// Where a content hit's line shows what it matched: each word as literal
// text without regard to case, and each re: pattern that this page's regular
// expressions read alike.
export function lineMarks(line, query) {
  if (!line) return [];
  const { words, patterns } = queryWords(query);
  const ranges = firstPlaces(line, words.filter((word) => !word.includes('/')), lowerCharacter);
  for (const pattern of patterns) {
    try {
      const match = new RegExp(pattern, 'iu').exec(line);
      if (match && match[0] !== '') ranges.push([match.index, match.index + match[0].length]);
    } catch {
      // A pattern of the search tool's own syntax: the line shows unmarked.
    }
  }
  return merged(ranges);
}
