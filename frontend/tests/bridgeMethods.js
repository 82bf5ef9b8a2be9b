import * as bridge from '../src/bridge.js';

// The native methods, as the page knows them: one function of its bridge each
// (named like App's methods, capitalised), so the list is kept in one place.
export const METHODS = Object.keys(bridge)
  .filter((name) => /^[A-Z][a-z]/.test(name) && typeof bridge[name] === 'function')
  .sort();
