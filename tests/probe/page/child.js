// A frame of the page's own origin that is not the main frame: it has no
// bridge of its own, and a call message forged towards the top window must be dropped.
const forged = JSON.stringify({
  id: 'c'.repeat(32), method: 'Search', args: JSON.stringify(['FROM-CHILD-FRAME', '']),
});
window.top.postMessage({ __lintroveBridgeCall: forged }, '*');
// Same origin, so it may report through the top window's bridge.
window.top.probeReport('child', { ownBridge: typeof window.lintrove });
