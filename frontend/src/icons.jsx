// Line icons drawn in a 24-unit box with strokes in the current text colour.
function LineIcon({ size, strokeWidth, children }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={strokeWidth}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export const MagnifierIcon = () => (
  <LineIcon size={18} strokeWidth={2.2}>
    <circle cx="11" cy="11" r="8" />
    <line x1="21" y1="21" x2="16.65" y2="16.65" />
  </LineIcon>
);

export const CrossIcon = () => (
  <LineIcon size={14} strokeWidth={2.5}>
    <line x1="18" y1="6" x2="6" y2="18" />
    <line x1="6" y1="6" x2="18" y2="18" />
  </LineIcon>
);

export const MagnifierMinusIcon = () => (
  <LineIcon size={28} strokeWidth={1.5}>
    <circle cx="11" cy="11" r="8" />
    <line x1="21" y1="21" x2="16.65" y2="16.65" />
    <line x1="8" y1="11" x2="14" y2="11" />
  </LineIcon>
);
