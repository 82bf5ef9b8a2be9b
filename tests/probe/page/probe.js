// Runs the scenario named in the fragment and reports through the probe's
// extra bridge method, which writes to standard output. The bridge's page half
// is the product page's own.
import { nativeMethods } from './bridge.js';

const App = nativeMethods();
const report = (name, value) => App.ProbeReport(name, JSON.stringify(value));
report('early', window.earlyFacts);

const outcome = (promise) =>
  promise.then(
    (value) => ({ resolved: value }),
    (reason) => ({ rejected: reason, isString: typeof reason === 'string' }),
  );

const scenarios = {
  async files() {
    const get = async (path) => {
      const response = await fetch(path, { cache: 'no-store' });
      const text = await response.text();
      return { status: response.status, type: response.headers.get('Content-Type'), length: text.length,
               index: text.includes('<title>probe</title>') };
    };
    const paths = ['/', '/index.html', '/deeper/index.html', '/early.js', '/style.css', '/missing.txt',
                   '/deeper/', '/%2e%2e/index.html', '/..%2fprobe.js'];
    const results = {};
    for (const path of paths) results[path] = await get(path);
    report('files', results);
  },

  async forms() {
    const results = {
      HideWindow: await outcome(App.HideWindow()),
      LoadConfigMissing: await outcome(App.LoadConfig()),
      OpenInFinder: await outcome(App.OpenInFinder('/nonexistent/file.txt')),
      SaveConfig: await outcome(App.SaveConfig('/some/folder')),
      LoadConfigSaved: await outcome(App.LoadConfig()),
      // Back to the default folders, which every search below covers.
      SaveConfigCleared: await outcome(App.SaveConfig('')),
      SearchBlank: await outcome(App.Search('   ', '')),
      SearchNothing: await outcome(App.Search('qqzzxxnothingmatches', '')),
      SearchHits: await outcome(App.Search('probe-fixture', '')),
      SearchNullFolder: await outcome(App.Search('probe-fixture', null)),
      SearchOneArgument: await outcome(App.Search('x')),
      SearchThreeArguments: await outcome(App.Search('x', '', '')),
      SearchNumber: await outcome(App.Search(5, '')),
      SearchObject: await outcome(App.Search({ q: 1 }, '')),
      SaveConfigNoArgument: await outcome(App.SaveConfig()),
      SearchBigInt: await outcome(App.Search(1n, '')),
    };
    report('forms', results);
  },

  async dialog() {
    // The folder dialog holds only its own call: a search meanwhile still answers.
    const chosen = outcome(App.SelectFolder());
    const during = await outcome(App.Search('   ', ''));
    report('search-during-dialog', during);
    report('dialog', await chosen);
  },

  async parallel() {
    const order = [];
    const track = (name, promise) => promise.then((value) => { order.push(name); return value; });
    const slow = track('slow', App.Search('slow-call', ''));
    const fast = track('fast', App.Search('fast-call', ''));
    const values = await Promise.all([slow, fast]);
    report('parallel', { order, values });
  },

  // Many searches at once: every one answers, while the native side keeps its
  // threads and tools bounded.
  async crowd() {
    const count = Number(new URLSearchParams(location.search).get('count') || '100');
    report('crowd-started', { count });
    const answers = await Promise.all(Array.from({ length: count }, () => outcome(App.Search('crowd', ''))));
    report('crowd', {
      resolved: answers.filter((answer) => Array.isArray(answer.resolved?.records)).length,
      counts: [...new Set(answers.map((answer) => answer.resolved?.count))],
      records: [...new Set(answers.map((answer) => answer.resolved?.records.length))],
    });
  },

  // Arguments nested far deeper than any recursion survives, straight through
  // the glue; then a call that must still be answered.
  async deep() {
    const depth = 100000;
    const args = '[' + '['.repeat(depth) + ']'.repeat(depth) + ',""]';
    window.lintrove.post(JSON.stringify({ id: 'd'.repeat(32), method: 'Search', args }));
    report('deep-sent', { depth });
  },

  async typing() {
    const field = document.getElementById('field');
    field.focus();
    // Reports are bridge calls and may finish out of order: each carries its place.
    let sequence = 0;
    field.addEventListener('input', () => report('value', { sequence: ++sequence, value: field.value }));
    report('typing-ready', {});
  },

  async bench() {
    const sizes = (new URLSearchParams(location.search).get('sizes') || '50').split(',').map(Number);
    const rounds = Number(new URLSearchParams(location.search).get('rounds') || '3');
    for (const size of sizes) {
      for (let round = 0; round < rounds; round += 1) {
        let last = performance.now();
        let longestGap = 0;
        let running = true;
        const watch = () => {
          const now = performance.now();
          longestGap = Math.max(longestGap, now - last);
          last = now;
          if (running) requestAnimationFrame(watch);
        };
        requestAnimationFrame(watch);
        const answer = await App.Search(String(size), '');
        const resolvedAt = Date.now();
        running = false;
        // Made-up record i is "report-<i>.txt" in "area-<i % 97>": the rows the page draws
        // arrive whole, in order, and as the records the native side made.
        const inOrder = answer.records.every(
          (record, index) =>
            Object.keys(record).join() === 'path,name,dir,snippet' &&
            record.name === `report-${index}.txt` &&
            record.dir === `/home/user/Documents/projects/area-${index % 97}` &&
            record.path === `${record.dir}/${record.name}` &&
            record.snippet.endsWith(` ${index}`),
        );
        report('bench', {
          size,
          round,
          count: answer.count,
          records: answer.records.length,
          inOrder,
          resolvedAt,
          longestGap: Math.round(longestGap),
        });
        await new Promise((resolve) => setTimeout(resolve, 300));
      }
    }
    report('bench-done', {});
  },
};

// One search of the default folders, for the bytes it sends (the probe reports
// them).
scenarios.answer = async () => {
  const query = new URLSearchParams(location.search).get('query') || 'config';
  const answer = await App.Search(query, '');
  report('answer', { count: answer?.count ?? 0, records: answer?.records?.length ?? 0 });
};

// The same searches one after another for a while, each answer reported: the
// first ones may come while the name index is still being built.
scenarios.searches = async () => {
  for (let round = 0; round < 40; round++) {
    for (const query of ['report', 'E']) {
      report('searched', { query, answer: (await outcome(App.Search(query, ''))).resolved });
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  report('searches-done', {});
};

const name = location.hash.slice(1);
if (scenarios[name]) {
  scenarios[name]().catch((error) => report('error', String(error)));
} else {
  report('idle', { name });
}
