// The pictures a row falls back to where the desktop's icon theme has none for
// the file's kind (see FileIcon.jsx): an emoji by the name's extension.
const DOCUMENT = '\u{1F4C4}';

const ICONS = [
  [['pdf', 'txt', 'rst', 'log', 'odt', 'rtf', 'epub'], DOCUMENT],
  [['doc', 'docx'], '\u{1F4C3}'],
  [['md', 'org', 'tex'], '\u{1F4DD}'],
  [['jpg', 'jpeg', 'png', 'gif', 'webp', 'svg', 'bmp', 'tif', 'tiff', 'heic', 'xcf'], '\u{1F5BC}\u{FE0F}'],
  [['mp4', 'mkv', 'webm', 'mov', 'avi'], '\u{1F3AC}'],
  [['mp3', 'wav', 'ogg', 'oga', 'opus', 'flac', 'm4a'], '\u{1F3B5}'],
  [['zip', 'rar', 'gz', 'tgz', 'xz', 'bz2', 'zst', '7z', 'tar'], '\u{1F5DC}\u{FE0F}'],
  [['iso', 'img', 'dmg'], '\u{1F4BF}'],
  [['deb', 'rpm', 'appimage', 'flatpak', 'snap'], '\u{1F4E6}'],
  [
    ['c', 'h', 'cc', 'cpp', 'hpp', 'rs', 'go', 'py', 'js', 'jsx', 'ts', 'tsx', 'java', 'rb', 'php', 'swift', 'sh', 'bash'],
    '\u{1F4DC}',
  ],
  [['ods', 'xls', 'xlsx', 'csv', 'odp', 'ppt', 'pptx'], '\u{1F4CA}'],
  [['html', 'htm'], '\u{1F310}'],
  [['css'], '\u{1F3A8}'],
  [['json', 'yaml', 'yml', 'toml', 'xml', 'ini', 'conf'], '\u{1F4CB}'],
];

const ICON_BY_EXTENSION = new Map(
  ICONS.flatMap(([extensions, icon]) => extensions.map((extension) => [extension, icon])),
);

// A file name for each icon, the plain document's included.
export const NAME_PER_ICON = ['file', ...ICONS.map(([extensions]) => `file.${extensions[0]}`)];

// Every row is a file (the search lists no folders): a name whose extension
// says nothing gets the plain document.
export function fileIcon(name) {
  const text = name ?? '';
  const dot = text.lastIndexOf('.');
  if (dot < 0) return DOCUMENT;
  return ICON_BY_EXTENSION.get(text.slice(dot + 1).toLowerCase()) ?? DOCUMENT;
}
