// The page's half of the bridge to the native side, and the page's only way
// there. The native side puts a small glue into the page before any of its
// scripts, `window.lintrove`: the names of the methods it offers, `post` to
// send it a message and `listen` to take what it sends back. Everything else
// lives here: call ids, settling each call's promise, a long list that arrives
// in parts and may show its head first, later pieces of an answer, stopping a
// call, and rebuilding search records sent in their short form.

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

const rebuilt = ({ shortRecords, value }) => (shortRecords && Array.isArray(value) ? value.map(fullRecord) : value);

// Settles once the page has drawn a frame, or after a short while in a
// hidden window, which draws none.
const afterNextFrame = () =>
  new Promise((resolve) => {
    setTimeout(resolve, 100);
    requestAnimationFrame(() => setTimeout(resolve, 0));
  });

// Connects to the native side through `glue` and gives an object with one
// function per native method. Each function sends its arguments (undefined as
// null) and returns a promise of the method's answer, which also offers:
//   head        a promise of a long list's first records and the list's length
//               ({ records, length }), settled before the answer once the
//               native side has sent them; for a short answer it never settles
//   onPiece(f)  f receives each later piece of the answer, in order, before
//               the promise settles; gives back the same promise
//   stop()      the page no longer waits: the native side is told (a running
//               method may end early), and the promise rejects with STOPPED
export function connectBridge(glue) {
  const pending = new Map();

  // Takes one envelope and answers whether its call still wants the rest. A
  // resolved call's value comes whole in one part, or as arrays whose
  // concatenation is the list; a rejection comes as its reason. A head can
  // leave before the rest is made, so only the parts after it carry the count.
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
    if (envelope.outcome === 'reject') {
      pending.delete(envelope.id);
      call.reject(asText(envelope.value));
      return false;
    }
    const { index, count, headOfListLength } = envelope;
    call.parts[index] = rebuilt(envelope);
    call.received += 1;
    if (headOfListLength) {
      call.showHead({ records: call.parts[index], length: headOfListLength });
      return afterNextFrame().then(() => pending.has(envelope.id));
    }
    if (call.received < count) return true;
    pending.delete(envelope.id);
    call.resolve(count === 1 ? call.parts[0] : call.parts.flat());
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
    let showHead;
    const head = new Promise((resolve) => {
      showHead = resolve;
    });
    const pieceListeners = [];
    let rejectCall;
    const answer = new Promise((resolve, reject) => {
      rejectCall = reject;
      pending.set(id, { resolve, reject, showHead, pieceListeners, parts: [], received: 0 });
    });
    answer.head = head;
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
export const LoadConfig = () => call('LoadConfig');
export const OpenFile = (path) => call('OpenFile', path);
export const OpenInFinder = (path) => call('OpenInFinder', path);
export const SaveConfig = (folder) => call('SaveConfig', folder);
// A search's answer is its whole list (or null). It may come with later
// pieces first, such as the name hits before the content pass has ended:
// `onPiece` receives each. Aborting `signal` stops the search: its promise
// then rejects with STOPPED. The answer's `head` is as for every call.
export const Search = (query, folder, { onPiece, signal } = {}) => {
  const answer = call('Search', query, folder);
  if (onPiece && answer.onPiece) answer.onPiece(onPiece);
  if (signal && answer.stop) {
    if (signal.aborted) answer.stop();
    else signal.addEventListener('abort', () => answer.stop(), { once: true });
  }
  return answer;
};
export const SelectFolder = () => call('SelectFolder');
// Where the panel lies in the window and its corner radius: whole CSS pixels, as texts.
export const SetPanelShape = (left, top, width, height, cornerRadius) =>
  call('SetPanelShape', String(left), String(top), String(width), String(height), String(cornerRadius));
