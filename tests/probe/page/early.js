// The first script of the document: the bridge must already be in place.
const bridge = window.lintrove && window.lintrove.App;
window.lintrove.App.ProbeReport('early', JSON.stringify({
  methods: bridge ? Object.keys(bridge).sort() : null,
  internal: bridge ? ['startup', 'ensureAccessibility', 'registerHotkey'].filter((m) => m in bridge) : null,
  // The native handler lives in an isolated world: page scripts cannot post to it directly.
  handlerVisible: Boolean(window.webkit && window.webkit.messageHandlers &&
                          window.webkit.messageHandlers.lintroveBridge),
}));
