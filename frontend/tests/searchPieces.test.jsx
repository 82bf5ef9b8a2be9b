import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { found, mountPanelWithFakes, results, settle, unmountPanelWithFakes } from './panelHarness.jsx';

let bridge;
let panel;

beforeEach(async () => {
  ({ bridge, panel } = await mountPanelWithFakes());
});

afterEach(() => unmountPanelWithFakes(panel));

const rowNames = () => panel.findAll('.file-name').map((name) => name.textContent);
const badge = () => panel.find('.count-badge')?.textContent;
const spinning = () => panel.find('.spinner') !== null;
const notFound = () => panel.find('.empty-state') !== null;
const namesCall = (query) => bridge.callsOf('SearchNames').findLast((call) => call.args[0] === query);

async function search(query) {
  await panel.type(query);
  await panel.wait(300);
  return bridge.lastCallOf('Search');
}

async function sendNameHits(call, records, count = records.length) {
  call.sendPiece(found(records, count));
  await settle();
}

describe('name rows as you type', () => {
  it('draws the ranked name rows of every edit before any search, then the whole answer', async () => {
    for (const [query, rows] of [
      ['c', results(3, 'c')],
      ['co', results(2, 'co')],
    ]) {
      await panel.type(query);
      expect(namesCall(query).args).toEqual([query, '']);
      await panel.answer(namesCall(query), found(rows, 900));
      expect(rowNames()).toEqual(rows.map((row) => row.name));
      expect(badge()).toBe('900');
      expect(spinning()).toBe(true);
    }
    expect(bridge.callsOf('Search')).toHaveLength(0);

    await panel.key('ArrowDown');
    await panel.wait(300);
    expect(bridge.callsOf('Search').map((call) => call.args)).toEqual([['co', '']]);
    await panel.answer(bridge.lastCallOf('Search'), found([...results(2, 'co'), ...results(1, 'content')], 950));
    expect(rowNames()).toEqual(['co0.txt', 'co1.txt', 'content0.txt']);
    expect(badge()).toBe('950');
    expect(spinning()).toBe(false);
    expect(panel.activeRowIndex()).toBe(1);
  });

  it('stops the calls of older text, and a late answer for older text changes nothing', async () => {
    await panel.type('a');
    await panel.type('ab');
    const [older, newer] = bridge.callsOf('SearchNames');
    expect(older.stopped).toBe(true);
    expect(newer.stopped).toBe(false);
    await panel.answer(newer, found(results(1, 'ab')));
    await panel.answer(older, found(results(5, 'a')));
    expect(rowNames()).toEqual(['ab0.txt']);

    // Nor does a late answer of the index once the whole search has answered.
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), found(results(2, 'whole')));
    await panel.type('abc');
    await panel.type('ab');
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), found(results(2, 'whole')));
    await panel.answer(namesCall('ab'), found(results(4, 'late')));
    expect(rowNames()).toEqual(['whole0.txt', 'whole1.txt']);
  });

  it('shows "Not found" only once the whole search for the text in the field has found nothing', async () => {
    await panel.type('x');
    await panel.answer(namesCall('x'), found([]));
    expect(notFound()).toBe(false);
    expect(spinning()).toBe(true);
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), found([]));
    expect(notFound()).toBe(true);

    // A new text: no answer for it yet, so no "Not found".
    await panel.type('xy');
    expect(notFound()).toBe(false);
    expect(spinning()).toBe(true);
  });

  describe('rows of older text', () => {
    async function rowsFor(query, count) {
      await panel.type(query);
      await panel.answer(namesCall(query), found(results(count, query)));
    }

    it('are replaced at once by the rows of the new text that come before the next frame', async () => {
      await rowsFor('a', 3);
      await rowsFor('ab', 1);
      await panel.frame();
      expect(rowNames()).toEqual(['ab0.txt']);
    });

    it('leave by the next frame while the new text has no answer yet', async () => {
      await rowsFor('a', 3);
      await panel.type('ab');
      await panel.frame();
      expect(panel.rows()).toHaveLength(0);
      expect(badge()).toBeUndefined();
      expect(spinning()).toBe(true);
      expect(notFound()).toBe(false);
    });

    it.each([
      ['the index cannot answer for the folder', (call) => panel.answer(call, null)],
      ['no name holds the new text', (call) => panel.answer(call, found([]))],
    ])('leave at once when %s', async (_, answer) => {
      await rowsFor('a', 3);
      await panel.type('az');
      await answer(namesCall('az'));
      expect(panel.rows()).toHaveLength(0);
      expect(spinning()).toBe(true);
    });

    it('leave when another folder is chosen', async () => {
      await rowsFor('a', 3);
      await panel.click(panel.findAll('.folder-btn')[0]);
      await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/Music');
      expect(namesCall('a').args).toEqual(['a', '/home/u/Music']);
      await panel.frame();
      expect(panel.rows()).toHaveLength(0);
    });
  });
});

describe('name rows first, without the index', () => {
  const names = results(3, 'name');
  const contents = results(2, 'content');

  it('draws the name hits while the content pass runs, then the whole answer, keeping the highlight', async () => {
    const call = await search('name');
    await panel.answer(namesCall('name'), null);
    await sendNameHits(call, names, 2000);
    expect(rowNames()).toEqual(['name0.txt', 'name1.txt', 'name2.txt']);
    expect(badge()).toBe('2000');
    expect(spinning()).toBe(true);

    await panel.key('ArrowDown');
    await panel.answer(call, found([...names, ...contents], 2400));
    expect(rowNames()).toEqual(['name0.txt', 'name1.txt', 'name2.txt', 'content0.txt', 'content1.txt']);
    expect(badge()).toBe('2400');
    expect(spinning()).toBe(false);
    expect(panel.activeRowIndex()).toBe(1);
  });

  it('ignores the name hits of an older search, and those that come after the answer', async () => {
    const older = await search('ab');
    const newer = await search('abc');
    await sendNameHits(older, results(2, 'ab'));
    expect(panel.rows()).toHaveLength(0);

    await panel.answer(newer, found(results(1, 'abc')));
    await sendNameHits(newer, results(3, 'late'));
    expect(rowNames()).toEqual(['abc0.txt']);
  });
});

describe('stopping searches', () => {
  it('stops the searches in flight when the text changes, and all of them when the field is emptied', async () => {
    const first = await search('ab');
    await panel.type('abc');
    expect(first.stopped).toBe(true);
    await panel.wait(300);
    const second = bridge.lastCallOf('Search');
    expect(second.stopped).toBe(false);

    await panel.type('');
    await settle();
    expect(second.stopped).toBe(true);
    expect(namesCall('abc').stopped).toBe(true);
    expect(spinning()).toBe(false);
  });

  it('leaves an answered search alone', async () => {
    const first = await search('ab');
    await panel.answer(first, found(results(1)));
    await search('abc');
    expect(first.stopped).toBe(false);
  });
});
