import { describe, expect, it } from 'vitest';
import { fileIcon } from '../src/fileIcon.js';

const DOCUMENT = '\u{1F4C4}';
const ARCHIVE = '\u{1F5DC}\u{FE0F}';
const CODE = '\u{1F4DC}';

// The fallback where the icon theme has no picture: by extension, and a plain
// document for any file whose extension says nothing (never a folder).
describe('fileIcon', () => {
  it.each([
    ['report.PDF', DOCUMENT],
    ['notes.txt', DOCUMENT],
    ['letter.odt', DOCUMENT],
    ['todo.md', '\u{1F4DD}'],
    ['photo.JPG', '\u{1F5BC}\u{FE0F}'],
    ['clip.mkv', '\u{1F3AC}'],
    ['song.flac', '\u{1F3B5}'],
    ...['backup.tar.gz', 'a.zip', 'a.xz', 'a.7z'].map((name) => [name, ARCHIVE]),
    ['disk.iso', '\u{1F4BF}'],
    ['tool.deb', '\u{1F4E6}'],
    ...['main.cpp', 'run.sh', 'lib.rs', 'app.py'].map((name) => [name, CODE]),
    ...['sheet.ods', 'slides.pptx', 'data.csv'].map((name) => [name, '\u{1F4CA}']),
    ['index.html', '\u{1F310}'],
    ['site.css', '\u{1F3A8}'],
    ['.json', '\u{1F4CB}'],
    ['Makefile', DOCUMENT],
    ['pdf', DOCUMENT],
    ['notes.', DOCUMENT],
    ['', DOCUMENT],
    [undefined, DOCUMENT],
    [null, DOCUMENT],
  ])('%s gives %s', (name, icon) => {
    expect(fileIcon(name)).toBe(icon);
  });
});
