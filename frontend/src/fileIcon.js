const FOLDER = '\u{1F4C1}';

const ICONS = [
  [['pdf'], '\u{1F4C4}'],
  [['jpg', 'jpeg', 'png', 'gif', 'webp'], '\u{1F5BC}\u{FE0F}'],
  [['mp4', 'mov', 'avi'], '\u{1F3AC}'],
  [['mp3', 'wav'], '\u{1F3B5}'],
  [['zip', 'rar'], '\u{1F5DC}\u{FE0F}'],
  [['dmg'], '\u{1F4BF}'],
  [['js', 'jsx', 'ts', 'tsx', 'go', 'py', 'swift'], '\u{1F4DD}'],
  [['doc', 'docx'], '\u{1F4C3}'],
  [['xls', 'xlsx', 'ppt', 'pptx'], '\u{1F4CA}'],
  [['html'], '\u{1F310}'],
  [['css'], '\u{1F3A8}'],
  [['json'], '\u{1F4CB}'],
];

const ICON_BY_EXTENSION = new Map(
  ICONS.flatMap(([extensions, icon]) => extensions.map((extension) => [extension, icon])),
);

// A file name for each icon, the folder's included.
export const NAME_PER_ICON = ['folder', ...ICONS.map(([extensions]) => `file.${extensions[0]}`)];

// A name without a dot counts as its own extension, so a file called "pdf"
// gets the document icon.
export function fileIcon(name) {
  const text = name ?? '';
  const extension = text.slice(text.lastIndexOf('.') + 1).toLowerCase();
  return ICON_BY_EXTENSION.get(extension) ?? FOLDER;
}
