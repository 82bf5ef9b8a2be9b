import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as bridge from '../src/bridge.js';
import { METHODS } from './bridgeMethods.js';

// The glue the native side puts into the page: it records what the page posts
// and hands envelopes to the page's receiver.
function installGlue(methods = METHODS) {
  const glue = {
    methods,
    posted: [],
    receive: null,
    listen: (receiver) => {
      glue.receive = receiver;
    },
    post: (text) => glue.posted.push(JSON.parse(text)),
    lastCall: () => glue.posted.at(-1),
    // Sends an envelope for the last call.
    send: (fields) => glue.receive({ id: glue.lastCall().id, ...fields }),
  };
  window.lintrove = glue;
  return glue;
}

const settled = async (promise) => {
  let state = 'pending';
  promise.then(() => (state = 'resolved'), () => (state = 'rejected'));
  for (let tick = 0; tick < 5; tick++) await Promise.resolve();
  return state;
};

afterEach(() => {
  delete window.lintrove;
});

describe('page-side bridge functions', () => {
  it.each([
    ['HideWindow', [], []],
    ['LoadConfig', [], []],
    ['SelectFolder', [], []],
    ['OpenInFinder', ['/a'], ['/a']],
    ['OpenInFinder', [], [null]],
    ['OpenFile', ['/a'], ['/a']],
    ['CopyPath', ['/a'], ['/a']],
    ['CopyFolderPath', ['/a'], ['/a']],
    ['SetPanelShape', [32, 16, 880, 218, 20], ['32', '16', '880', '218', '20']],
    ['SaveConfig', [''], ['']],
    ['SaveConfig', [], [null]],
    ['Search', ['q', '/d'], ['q', '/d']],
    ['Search', ['q'], ['q', null]],
    ['Search', [], [null, null]],
    ['SearchNames', ['q', '/d'], ['q', '/d']],
  ])('%s called with %j sends %j', async (method, given, sent) => {
    const glue = installGlue();
    const answer = bridge[method](...given);
    const { id, method: sentMethod, args } = glue.lastCall();
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    expect(sentMethod).toBe(method);
    expect(JSON.parse(args)).toEqual(sent);
    expect(glue.send({ outcome: 'resolve', value: 'answer' })).toBe(false);
    await expect(answer).resolves.toBe('answer');
  });

  it('turns a missing bridge into a rejected call', async () => {
    await expect(bridge.Search('q')).rejects.toBeInstanceOf(TypeError);
  });

  it('gives every call its own id', () => {
    const glue = installGlue();
    bridge.LoadConfig();
    bridge.LoadConfig();
    expect(glue.posted[0].id).not.toBe(glue.posted[1].id);
  });

  it('rejects arguments that have no JSON form without sending them', async () => {
    const glue = installGlue();
    const answer = bridge.Search(1n, '');
    await expect(answer).rejects.toMatch(/^error parsing arguments: /);
    expect(glue.posted).toEqual([]);
  });
});

describe('answers', () => {
  let glue;
  beforeEach(() => {
    glue = installGlue();
  });

  it('rejects with the text it is sent, and wants nothing more of the call', async () => {
    const answer = bridge.SaveConfig('/x');
    expect(glue.send({ outcome: 'reject', value: 'disk full' })).toBe(false);
    await expect(answer).rejects.toBe('disk full');
    expect(glue.send({ outcome: 'resolve', value: null })).toBe(false);
  });

  it("rebuilds a search answer's short records", async () => {
    const answer = bridge.Search('q', '');
    const records = [['/d/a.txt', 'x'], ['/b', ''], { path: '/odd', name: 'o', dir: '/', snippet: '' }];
    expect(glue.send({ outcome: 'resolve', shortRecords: true, value: { count: 70, records } })).toBe(false);
    await expect(answer).resolves.toEqual({
      count: 70,
      records: [
        { path: '/d/a.txt', name: 'a.txt', dir: '/d', snippet: 'x' },
        { path: '/b', name: 'b', dir: '', snippet: '' },
        { path: '/odd', name: 'o', dir: '/', snippet: '' },
      ],
    });
  });

  it('hands on pieces in order before the answer, rebuilt like the answer', async () => {
    const pieces = [];
    const answer = bridge.Search('q', '', { onPiece: (piece) => pieces.push(piece) });
    const names = { count: 1, records: [['/d/n.txt', '']] };
    expect(glue.send({ piece: true, shortRecords: true, value: names })).toBe(true);
    expect(glue.send({ piece: true, value: 'second' })).toBe(true);
    expect(await settled(answer)).toBe('pending');
    glue.send({ outcome: 'resolve', value: null });
    await answer;
    expect(pieces).toEqual([{ count: 1, records: [{ path: '/d/n.txt', name: 'n.txt', dir: '/d', snippet: '' }] }, 'second']);
    expect(glue.send({ piece: true, value: 'late' })).toBe(false);
    expect(pieces).toHaveLength(2);
  });

  it('keeps delivering pieces when one listener throws', async () => {
    const seen = vi.spyOn(console, 'error').mockImplementation(() => {});
    const answer = bridge.Search('q', '');
    const pieces = [];
    answer.onPiece(() => {
      throw new Error('listener fault');
    });
    answer.onPiece((piece) => pieces.push(piece));
    expect(glue.send({ piece: true, value: 1 })).toBe(true);
    expect(pieces).toEqual([1]);
    expect(seen).toHaveBeenCalled();
    seen.mockRestore();
  });

  it('stops a search whose signal aborts: the native side is told and nothing more is taken', async () => {
    const controller = new AbortController();
    const pieces = [];
    const answer = bridge.Search('q', '', { signal: controller.signal, onPiece: (piece) => pieces.push(piece) });
    const { id } = glue.lastCall();
    controller.abort();
    await expect(answer).rejects.toBe(bridge.STOPPED);
    expect(glue.lastCall()).toEqual({ id, stop: true });
    expect(glue.receive({ id, piece: true, value: 1 })).toBe(false);
    expect(glue.receive({ id, outcome: 'resolve', value: null })).toBe(false);
    expect(pieces).toEqual([]);
    // Stopping again, or after the answer, sends nothing.
    answer.stop();
    expect(glue.posted).toHaveLength(2);
  });

  it('stops at once a search whose signal has already aborted', async () => {
    const answer = bridge.Search('q', '', { signal: AbortSignal.abort() });
    await expect(answer).rejects.toBe(bridge.STOPPED);
    expect(glue.posted.map((message) => Boolean(message.stop))).toEqual([false, true]);
  });

  it('sends no stop for a call that has already answered', async () => {
    const answer = bridge.LoadConfig();
    glue.send({ outcome: 'resolve', value: '' });
    await answer;
    answer.stop();
    expect(glue.posted).toHaveLength(1);
  });

  it('answers false for a call it does not know', () => {
    bridge.LoadConfig();
    expect(glue.receive({ id: 'f'.repeat(32), outcome: 'resolve', value: 1 })).toBe(false);
  });
});
