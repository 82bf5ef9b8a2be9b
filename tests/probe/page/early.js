// The first script of the document: the bridge's glue must already be in
// place. What it finds is reported by the scenario script.
const glue = window.lintrove;
window.earlyFacts = {
  methods: glue ? [...glue.methods].sort() : null,
  internal: glue ? ['startup', 'ensureAccessibility', 'registerHotkey'].filter((m) => glue.methods.includes(m)) : null,
  // The native handler lives in an isolated world: page scripts cannot post to it directly.
  handlerVisible: Boolean(window.webkit && window.webkit.messageHandlers &&
                          window.webkit.messageHandlers.lintroveBridge),
};
