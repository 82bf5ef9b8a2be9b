import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { MatchHighlight } from '../src/MatchHighlight.jsx';
import { lineMarks, nameMarks, queryWords } from '../src/queryWords.js';

function marked(text, marks) {
  const container = document.createElement('div');
  render(<MatchHighlight text={text} marks={marks} />, container);
  return container.innerHTML;
}

const m = (text) => `<mark class="hl">${text}</mark>`;

describe('queryWords', () => {
  it.each([
    ['budget report', ['budget', 'report'], []],
    ['"two words" -draft -', ['two words', '-'], []],
    ['"-v" "open', ['-v', 'open'], []],
    ['ext:pdf in:work type:image modified:week size:>1M budget', ['budget'], []],
    ['re:a.b re:"x y" RE:z', [], ['a.b', 'x y', 'z']],
    ['key:value docs/2024', ['key:value', 'docs/2024'], []],
  ])('%j', (query, words, patterns) => {
    expect(queryWords(query)).toEqual({ words, patterns });
  });
});

describe('a name marks every word, folded as the search matched it', () => {
  it.each([
    ['Quarterly Report.pdf', 'REP', `Quarterly ${m('Rep')}ort.pdf`],
    ['Report-Budget-2024.ods', 'budget report', `${m('Report')}-${m('Budget')}-2024.ods`],
    ['abcabc', 'bc', `a${m('bc')}abc`],
    ['abc', 'a.c', 'abc'],
    ['my notes.txt', ' notes -my', `my ${m('notes')}.txt`],
    ['my notes.txt', '"y n"', `m${m('y n')}otes.txt`],
    ['budget draft.odt', 'dra aft', `budget ${m('draft')}.odt`],
    ['a <b> & c', '<b>', `a ${m('&lt;b&gt;')} &amp; c`],
    ['Caf\u00e9 R\u00e9sum\u00e9.pdf', 'cafe resume', `${m('Caf\u00e9')} ${m('R\u00e9sum\u00e9')}.pdf`],
    // A decomposed accent stays with its letter.
    ['Cafe\u0301s.txt', 'cafe', `${m('Cafe\u0301')}s.txt`],
    ['J\u00f6rg Stra\u00dfe.txt', 'jorg strasse', `${m('J\u00f6rg')} ${m('Stra\u00dfe')}.txt`],
    ['Stra\u00dfe.md', 'SSE', `Stra${m('\u00dfe')}.md`],
    ['\u00d8re.txt', 'ore', `${m('\u00d8re')}.txt`],
    ['\u0130stanbul.txt', 'stan', `\u0130${m('stan')}bul.txt`],
    ['\u0130stanbul.txt', 'i\u0307s', `${m('\u0130s')}tanbul.txt`],
    ['\u{1F600}Smile', 'smi', `\u{1F600}${m('Smi')}le`],
    ['report.txt', 'work/report ext:txt', 'report.txt'],
    ['name.txt', '', 'name.txt'],
  ])('%j with %j', (name, query, html) => {
    expect(marked(name, nameMarks(name, query))).toBe(html);
  });
});

describe("a content hit's line marks what the text matched", () => {
  it.each([
    ['the budget REPORT is late', 'report budget', `the ${m('budget')} ${m('REPORT')} is late`],
    ['call foo(bar) now', 'foo(', `call ${m('foo(')}bar) now`],
    // The text matches literally: no accent folding there.
    ['un caf\u00e9', 'cafe', 'un caf\u00e9'],
    ['a.b and *.pdf', 're:a\\.b', `${m('a.b')} and *.pdf`],
    ['a.b and *.pdf', 're:(?i)x', 'a.b and *.pdf'],
  ])('%j with %j', (line, query, html) => {
    expect(marked(line, lineMarks(line, query))).toBe(html);
  });
});

it('leaves a text without marks as it is', () => {
  expect(marked('', [])).toBe('');
  expect(marked(undefined, [])).toBe('');
  expect(marked('plain', [])).toBe('plain');
});
