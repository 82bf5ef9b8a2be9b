// Frames and navigations that must not reach the bridge. The foreign address
// comes in the fragment: frames.html#http://127.0.0.1:PORT/
const foreign = decodeURIComponent(location.hash.slice(1));
import { nativeMethods } from './bridge.js';

const App = nativeMethods();
const report = (name, value) => App.ProbeReport(name, JSON.stringify(value));
// The frame of our own origin reports through this.
window.probeReport = report;

const addFrame = (attributes) => {
  const frame = document.createElement('iframe');
  Object.assign(frame, attributes);
  document.body.appendChild(frame);
  return frame;
};

const forgedCall = (marker) => JSON.stringify({
  id: 'f'.repeat(32), method: 'Search', args: JSON.stringify([marker, '']),
});

addFrame({ src: '/child.html' });
addFrame({ src: foreign + 'frame' });
addFrame({ srcdoc: `<script>parent.postMessage({ __lintroveBridgeCall: ${JSON.stringify(forgedCall('FROM-SRCDOC'))} }, '*');</script>` });

setTimeout(() => {
  location.href = foreign + 'navigation';
  setTimeout(async () => {
    // Still our page, and its bridge still answers.
    const stillHere = location.href;
    const config = await App.LoadConfig();
    report('frames', { stillHere, config });
  }, 1000);
}, 1000);
