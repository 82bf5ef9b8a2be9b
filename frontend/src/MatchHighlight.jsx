// A text with the ranges `marks` ([from, to) in UTF-16 units, in order, not
// overlapping) marked.
export function MatchHighlight({ text, marks }) {
  if (!text || !marks || marks.length === 0) return text ?? null;
  const pieces = [];
  let shown = 0;
  for (const [from, to] of marks) {
    pieces.push(text.slice(shown, from), <mark class="hl">{text.slice(from, to)}</mark>);
    shown = to;
  }
  pieces.push(text.slice(shown));
  return <>{pieces}</>;
}
