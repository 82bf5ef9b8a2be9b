// A page whose load takes two seconds: an image waits on the answer of a call
// that the probe holds back (LINTROVE_PROBE_DELAYS={"slow-load": 2000}). The
// window must not appear before the page has loaded.
const id = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
const call = JSON.stringify({ id, method: 'Search', args: JSON.stringify(['slow-load', '']) });
window.postMessage({ __lintroveBridgeCall: call }, '*');
document.write(`<img src="/__bridge/${id}/0" alt="">`);
window.lintrove.App.ProbeReport('loading', '{}');
