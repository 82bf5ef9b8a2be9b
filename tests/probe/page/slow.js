// A page whose load is held: its image comes from the test's own server, which
// answers only when the test lets it. The window must not appear before the
// page has loaded.
const held = new URLSearchParams(window.location.search).get('image');
document.write(`<img src="${encodeURI(held)}" alt="">`);
