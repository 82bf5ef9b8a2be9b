import { describe, expect, it } from 'vitest';
import { compareVersions } from '../src/compareVersions.js';

describe('compareVersions', () => {
  it.each([
    ['1.0.0', '1.0.0', 0],
    ['1.0.0', '1.0.1', -1],
    ['1.0.0', '1.1', -1],
    ['1.0.0', '1.0', 0],
    ['1.0.0', '0.9.9', 1],
    ['1.0.0', '2.0.0-beta', -1],
    ['1.0.0', '1.0.1-beta', 0],
    ['1.0.0', 'v2.0.0', 0],
    ['1.0.0', '1.0.0.1', 0],
    ['1.0.0', '', 1],
    ['1.0.0', ' 1 . 0 . 2 ', -1],
    ['1..0', '1.0.0', 0],
    ['1.0.0', '1.0.10', -1],
    ['1.0.9007199254740993', '1.0.9007199254740992', 1],
    ['1.2.3', '1.10.0', -1],
  ])('%j against %j gives %i', (a, b, result) => {
    expect(compareVersions(a, b)).toBe(result);
  });
});
