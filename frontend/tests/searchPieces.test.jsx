import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountPanelWithFakes, results, settle, unmountPanelWithFakes } from './panelHarness.jsx';

let bridge;
let panel;

beforeEach(async () => {
  ({ bridge, panel } = await mountPanelWithFakes());
});

afterEach(() => unmountPanelWithFakes(panel));

const rowNames = () => panel.findAll('.file-name').map((name) => name.textContent);
const badge = () => panel.find('.count-badge')?.textContent;
const spinning = () => panel.find('.spinner') !== null;

async function search(query) {
  await panel.type(query);
  // The search leaves after 300 ms, its spinner a task later.
  await panel.wait(301);
  return bridge.lastCallOf('Search');
}

async function sendNameHits(call, records, length = records.length) {
  call.sendPiece({ records, length });
  await settle();
}

describe('name rows first', () => {
  const names = results(3, 'name');
  const contents = results(2, 'content');

  it('draws the name hits while the content pass runs, then the whole list, keeping the highlight', async () => {
    const call = await search('name');
    await sendNameHits(call, names);
    expect(rowNames()).toEqual(['name0.txt', 'name1.txt', 'name2.txt']);
    expect(badge()).toBe('3');
    expect(spinning()).toBe(true);

    await panel.key('ArrowDown');
    await panel.answer(call, [...names, ...contents]);
    expect(rowNames()).toEqual(['name0.txt', 'name1.txt', 'name2.txt', 'content0.txt', 'content1.txt']);
    expect(badge()).toBe('5');
    expect(spinning()).toBe(false);
    expect(panel.activeRowIndex()).toBe(1);
  });

  it('counts every name hit while drawing the first rows, then takes the head of the whole list', async () => {
    const many = results(2000, 'name');
    const call = await search('name');
    await sendNameHits(call, many.slice(0, 50), many.length);
    expect(panel.rows()).toHaveLength(50);
    expect(badge()).toBe('2000');

    await panel.key('ArrowDown');
    await panel.key('ArrowDown');
    await panel.answerHead(call, many.slice(0, 50), 2400);
    expect(badge()).toBe('2400');
    expect(panel.activeRowIndex()).toBe(2);
    expect(spinning()).toBe(true);
    await panel.answer(call, [...many, ...results(400, 'content')]);
    expect(spinning()).toBe(false);
    expect(panel.activeRowIndex()).toBe(2);
  });

  it('ignores the name hits of an older search, and those that come after the answer', async () => {
    await panel.type('ab');
    await panel.wait(300);
    await panel.type('abc');
    await panel.wait(300);
    const [older, newer] = bridge.callsOf('Search');
    await sendNameHits(older, results(2, 'ab'));
    expect(panel.rows()).toHaveLength(0);

    await panel.answer(newer, results(1, 'abc'));
    await sendNameHits(newer, results(3, 'late'));
    expect(rowNames()).toEqual(['abc0.txt']);
  });
});

describe('stopping searches', () => {
  it('stops the searches in flight when a newer one starts, and all of them when the field is emptied', async () => {
    const first = await search('ab');
    const second = await search('abc');
    expect(first.stopped).toBe(true);
    expect(second.stopped).toBe(false);

    const third = await search('abcd');
    expect(second.stopped).toBe(true);
    await panel.type('');
    await settle();
    expect(third.stopped).toBe(true);
    expect(spinning()).toBe(false);
  });

  it('leaves an answered search alone', async () => {
    const first = await search('ab');
    await panel.answer(first, results(1));
    await search('abc');
    expect(first.stopped).toBe(false);
  });
});
