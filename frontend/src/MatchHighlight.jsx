// Lower-cases text one code point at a time and remembers, for every UTF-16
// unit of the result, where its code point starts and ends in the original.
// A few letters change length when lowered (U+0130 becomes two units); the
// map keeps the mark on the original letters for them.
function lowerWithOffsets(text) {
  let lowered = '';
  const starts = [];
  const ends = [];
  let offset = 0;
  for (const character of text) {
    const lower = character.toLowerCase();
    for (let unit = 0; unit < lower.length; unit++) {
      starts.push(offset);
      ends.push(offset + character.length);
    }
    lowered += lower;
    offset += character.length;
  }
  return { lowered, starts, ends };
}

const lowerCase = (text) => Array.from(text, (character) => character.toLowerCase()).join('');

// Marks the first case-insensitive plain-text occurrence of query in text.
export function MatchHighlight({ text, query }) {
  if (!query || !text) return text ?? null;
  const needle = lowerCase(query);
  const { lowered, starts, ends } = lowerWithOffsets(text);
  const found = lowered.indexOf(needle);
  if (found < 0) return text;
  const from = starts[found];
  const to = ends[found + needle.length - 1];
  return (
    <>
      {text.slice(0, from)}
      <mark class="hl">{text.slice(from, to)}</mark>
      {text.slice(to)}
    </>
  );
}
