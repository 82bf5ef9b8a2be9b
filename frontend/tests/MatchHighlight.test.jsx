import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { MatchHighlight } from '../src/MatchHighlight.jsx';

function marked(text, query) {
  const container = document.createElement('div');
  render(<MatchHighlight text={text} query={query} />, container);
  return container.innerHTML;
}

describe('MatchHighlight', () => {
  it.each([
    ['Quarterly Report.pdf', 'REP', 'Quarterly <mark class="hl">Rep</mark>ort.pdf'],
    ['abcabc', 'bc', 'a<mark class="hl">bc</mark>abc'],
    ['abc', 'abc', '<mark class="hl">abc</mark>'],
    ['abc', 'a.c', 'abc'],
    ['foo.txt', 'foo ', 'foo.txt'],
    ['my notes.txt', ' notes', 'my<mark class="hl"> notes</mark>.txt'],
    ['a <b> & c', '<b>', 'a <mark class="hl">&lt;b&gt;</mark> &amp; c'],
    ['name.txt', '', 'name.txt'],
    ['', 'q', ''],
    [undefined, 'q', ''],
    // U+0130 lowers to two units; the mark still covers whole letters of the text.
    ['\u0130stanbul.txt', 'stan', '\u0130<mark class="hl">stan</mark>bul.txt'],
    ['\u0130stanbul.txt', 'i\u0307s', '<mark class="hl">\u0130s</mark>tanbul.txt'],
    ['Straße.md', 'SSE', 'Straße.md'],
    ['\u{1F600}Smile', 'smi', '\u{1F600}<mark class="hl">Smi</mark>le'],
  ])('%j with %j', (text, query, html) => {
    expect(marked(text, query)).toBe(html);
  });
});
