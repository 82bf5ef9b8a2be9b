const COMPARED_PARTS = 3;

// A part's numeric value, or null when it is not a plain decimal number.
// BigInt keeps long parts exact.
function partValue(part) {
  const text = part.trim();
  if (text === '') return 0n;
  return /^[0-9]+$/.test(text) ? BigInt(text) : null;
}

// -1, 0 or 1 for a below, equal to or above b over the first three dotted
// parts; a position where either side lacks a numeric part decides nothing.
export function compareVersions(a, b) {
  const partsA = String(a).split('.');
  const partsB = String(b).split('.');
  for (let position = 0; position < COMPARED_PARTS; position++) {
    if (position >= partsA.length || position >= partsB.length) continue;
    const valueA = partValue(partsA[position]);
    const valueB = partValue(partsB[position]);
    if (valueA === null || valueB === null) continue;
    if (valueA < valueB) return -1;
    if (valueA > valueB) return 1;
  }
  return 0;
}
