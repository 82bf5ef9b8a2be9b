// The first script of the document: the bridge must already be in place.
const bridge = window.lintrove && window.lintrove.App;
window.lintrove.App.ProbeReport('early', JSON.stringify({
  methods: bridge ? Object.keys(bridge).sort() : null,
  internal: bridge ? ['startup', 'ensureAccessibility', 'registerHotkey'].filter((m) => m in bridge) : null,
}));
