import { useState } from 'preact/hooks';
import { fileIcon } from './fileIcon.js';

// The desktop icon theme's picture for the file's kind, as the native side
// serves it from the page's own scheme; where the theme has none (the answer
// is 404), the emoji for the name's extension.
export const fileIconUrl = (name) => `/file-icon/${encodeURIComponent(name || 'file')}`;

export function FileIcon({ name }) {
  const [themed, setThemed] = useState(true);
  if (!themed) return <span class="file-icon">{fileIcon(name)}</span>;
  return <img class="file-icon-image" src={fileIconUrl(name)} alt="" draggable={false} onError={() => setThemed(false)} />;
}
