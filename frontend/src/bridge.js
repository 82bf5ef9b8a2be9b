// The page's half of the bridge to the native side, and the page's only way
// there. The native side puts a small glue into the page before any of its
// scripts, `window.lintrove`: the names of the methods it offers, `post` to
// send it a message and `listen` to take what it sends back. Everything else
// lives here: call ids, settling each call's promise, later pieces of an
// answer, stopping a call, and rebuilding search records sent in their short
// form.

// Every failure reaches the page as a rejection with a plain string.
const asText = (reason) => (typeof reason === 'string' ? reason : String((reason && reason.message) || reason));

export const STOPPED = 'call stopped';

const newCallId = () => {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
};

// A search record sent short, as [path, snippet]: its name and dir are the
// path after and before the last '/'.
const fullRecord = (record) => {
  if (!Array.isArray(record)) return record;
  const [path, snippet] = record;
  const slash = path.lastIndexOf('/');
  return { path, name: path.slice(slash + 1), dir: path.slice(0, slash), snippet };
};

// A search's answer, { count, records }, with its records rebuilt.
const rebuilt = ({ shortRecords, value }) =>
  shortRecords && value && Array.isArray(value.records) ? { ...value, records: value.records.map(fullRecord) } : value;

// Connects to the native side through `glue` and gives an object with one
// function per native method. Each function sends its arguments (undefined as
// null) and returns a promise of the method's answer, which also offers:
//   onPiece(f)  f receives each later piece of the answer, in order, before
//               the promise settles; gives back the same promise
//   stop()      the page no longer waits: the native side is told (a running
//               method may end early), and the promise rejects with STOPPED
export function connectBridge(glue) {
  const pending = new Map();

  // Takes one envelope and answers whether its call still wants the rest: a
  // piece of the answer, or the answer, a value or a rejection's reason.
  const receive = (envelope) => {
    const call = pending.get(envelope.id);
    if (!call) return false;
    if (envelope.piece) {
      for (const listener of call.pieceListeners) {
        try {
          listener(rebuilt(envelope));
        } catch (error) {
          console.error(error);
        }
      }
      return true;
    }
    pending.delete(envelope.id);
    if (envelope.outcome === 'reject') call.reject(asText(envelope.value));
    else call.resolve(rebuilt(envelope));
    return false;
  };
  glue.listen(receive);

  const send = (method, args) => {
    const id = newCallId();
    let message;
    try {
      message = JSON.stringify({ id, method, args: JSON.stringify(args) });
    } catch (error) {
      return Promise.reject('error parsing arguments: ' + asText(error));
    }
    const pieceListeners = [];
    let rejectCall;
    const answer = new Promise((resolve, reject) => {
      rejectCall = reject;
      pending.set(id, { resolve, reject, pieceListeners });
    });
    answer.onPiece = (listener) => {
      pieceListeners.push(listener);
      return answer;
    };
    answer.stop = () => {
      if (!pending.delete(id)) return;
      glue.post(JSON.stringify({ id, stop: true }));
      rejectCall(STOPPED);
    };
    glue.post(message);
    return answer;
  };

  const App = {};
  for (const name of glue.methods) {
    App[name] = (...args) => send(name, args.map((a) => (a === undefined ? null : a)));
  }
  return Object.freeze(App);
}

// This window's native methods, connected on first use.
const connections = new WeakMap();
export function nativeMethods() {
  const glue = window.lintrove;
  let App = connections.get(glue);
  if (!App) {
    App = connectBridge(glue);
    connections.set(glue, App);
  }
  return App;
}

// One function for each method of App that the native side offers (see
// src/app/app_bridge.cpp), named as there: the page's tests take the list of
// methods from these exports, and an end-to-end test checks it against the
// native table. Every function sends the method's full number of arguments;
// a left-out one travels as null (see connectBridge), which the native side
// reads as the empty text. A missing bridge shows up as a rejected call, like
// any other failure of the native side.
function call(method, ...args) {
  try {
    return nativeMethods()[method](...args);
  } catch (error) {
    return Promise.reject(error);
  }
}

export const CopyFolderPath = (path) => call('CopyFolderPath', path);
export const CopyPath = (path) => call('CopyPath', path);
export const HideWindow = () => call('HideWindow');
// The user's home folder, which rows write as "~".
export const HomeFolder = () => call('HomeFolder');
export const LoadConfig = () => call('LoadConfig');
// The search settings ({ folders, excludedFolders, hiddenFiles, ignoredFiles,
// defaultFolders, damage }) and their storing, as a JSON text of the first four.
export const LoadSettings = () => call('LoadSettings');
export const OpenFile = (path) => call('OpenFile', path);
export const OpenInFinder = (path) => call('OpenInFinder', path);
export const SaveConfig = (folder) => call('SaveConfig', folder);
export const SaveSettings = (settingsJson) => call('SaveSettings', settingsJson);
// Aborting `signal` stops the call: its promise then rejects with STOPPED.
const stoppable = (answer, signal) => {
  if (signal && answer.stop) {
    if (signal.aborted) answer.stop();
    else signal.addEventListener('abort', () => answer.stop(), { once: true });
  }
  return answer;
};
// A search's answer is { count, records }: how many files it found and the
// first of them, best first, as many as the panel draws. The name hits may
// come first, in the same form, while the content pass still runs: `onPiece`
// receives them.
export const Search = (query, folder, { onPiece, signal } = {}) => {
  const answer = call('Search', query, folder);
  if (onPiece && answer.onPiece) answer.onPiece(onPiece);
  return stoppable(answer, signal);
};
// The file-name hits alone, in the same form, read from the name index as it
// stands; null when the index cannot answer for the folder now.
export const SearchNames = (query, folder, { signal } = {}) => stoppable(call('SearchNames', query, folder), signal);
// Why a search of the folder ('' for the default ones) cannot look where it
// should: null, or { kind, subject, reason } with kind 'tool-missing',
// 'nothing-to-search' or 'folder-gone'.
export const SearchObstacle = (folder) => call('SearchObstacle', folder);
export const SelectFolder = () => call('SelectFolder');
// Where the panel lies in the window and its corner radius: whole CSS pixels, as texts.
export const SetPanelShape = (left, top, width, height, cornerRadius) =>
  call('SetPanelShape', String(left), String(top), String(width), String(height), String(cornerRadius));
