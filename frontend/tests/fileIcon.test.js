import { describe, expect, it } from 'vitest';
import { fileIcon } from '../src/fileIcon.js';

const PICTURE = '\u{1F5BC}\u{FE0F}';
const FOLDER = '\u{1F4C1}';

describe('fileIcon', () => {
  it.each([
    ['report.PDF', '\u{1F4C4}'],
    ['pdf', '\u{1F4C4}'],
    ...['photo.JPG', 'a.jpeg', 'a.png', 'a.gif', 'a.webp'].map((name) => [name, PICTURE]),
    ...['a.mp4', 'a.mov', 'a.avi'].map((name) => [name, '\u{1F3AC}']),
    ...['a.mp3', 'a.wav'].map((name) => [name, '\u{1F3B5}']),
    ...['a.zip', 'a.rar'].map((name) => [name, '\u{1F5DC}\u{FE0F}']),
    ['a.dmg', '\u{1F4BF}'],
    ...['js', 'jsx', 'ts', 'tsx', 'go', 'py', 'swift'].map((ext) => [`main.${ext}`, '\u{1F4DD}']),
    ...['a.doc', 'a.docx'].map((name) => [name, '\u{1F4C3}']),
    ...['a.xls', 'a.xlsx', 'a.ppt', 'a.pptx'].map((name) => [name, '\u{1F4CA}']),
    ['index.html', '\u{1F310}'],
    ['site.css', '\u{1F3A8}'],
    ['.json', '\u{1F4CB}'],
    ['archive.tar.gz', FOLDER],
    ['pdf.txt', FOLDER],
    ['Makefile', FOLDER],
    ['notes.', FOLDER],
    ['', FOLDER],
    [undefined, FOLDER],
    [null, FOLDER],
  ])('%s gives %s', (name, icon) => {
    expect(fileIcon(name)).toBe(icon);
  });
});
