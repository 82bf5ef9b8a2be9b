#include "platform/linux/webkit_bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace lintrove {

namespace {

// Calls leave the page world as window messages that only a script of this
// window can send (event.source === window); frames of other origins cannot.
// The native side hands each outcome back to the receiver below as a script
// that only calls it with one JSON value: the engine can read such a script
// with its JSON parser, and the value needs no second parse. A long list comes in parts,
// each its own message, and the page paints between them. Its first part may
// be its head: the call's promise offers it as `head` before the whole list
// has arrived, and the receiver asks for the rest once a frame has shown it.
// A head can leave before the rest is encoded, so only the parts after it
// carry the count of parts.
constexpr const char* kPageWorldScript = R"js(
(() => {
  const METHODS = __METHODS__;
  const RECEIVER = __RECEIVER__;
  const TAG = '__lintroveBridgeCall';
  const pending = new Map();

  const newCallId = () => {
    const bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  };

  // Every failure reaches the page as a rejection with a plain string.
  const asText = (reason) => (typeof reason === 'string' ? reason : String(reason && reason.message || reason));

  // A search record sent short, as [path, snippet]: its name and dir are the
  // path after and before the last '/'.
  const fullRecord = (record) => {
    if (!Array.isArray(record)) return record;
    const [path, snippet] = record;
    const slash = path.lastIndexOf('/');
    return { path, name: path.slice(slash + 1), dir: path.slice(0, slash), snippet };
  };

  // Settles once the page has drawn a frame, or after a short while in a
  // hidden window, which draws none.
  const afterNextFrame = () =>
    new Promise((resolve) => {
      setTimeout(resolve, 100);
      requestAnimationFrame(() => setTimeout(resolve, 0));
    });

  // Takes one part of a call's outcome and answers whether the call still
  // wants the rest. A resolved call's value comes whole in one part, or as
  // arrays whose concatenation is the list; a rejection comes as its reason.
  const receive = ({ id, index, count, outcome, shortRecords, headOfListLength, value }) => {
    const call = pending.get(id);
    if (!call) return false;
    if (outcome === 'reject') {
      pending.delete(id);
      call.reject(asText(value));
      return false;
    }
    call.parts[index] = shortRecords && Array.isArray(value) ? value.map(fullRecord) : value;
    call.received += 1;
    if (headOfListLength) {
      call.showHead({ records: call.parts[index], length: headOfListLength });
      return afterNextFrame().then(() => pending.has(id));
    }
    if (call.received < count) return true;
    pending.delete(id);
    call.resolve(count === 1 ? call.parts[0] : call.parts.flat());
    return false;
  };
  Object.defineProperty(window, RECEIVER, { value: receive, writable: false, configurable: false, enumerable: false });

  const call = (method, args) => {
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
    const answer = new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, showHead, parts: [], received: 0 });
      window.postMessage({ [TAG]: message }, '*');
    });
    answer.head = head;
    return answer;
  };

  const App = {};
  for (const name of METHODS) {
    App[name] = (...args) => call(name, args.map((a) => (a === undefined ? null : a)));
  }
  Object.freeze(App);
  Object.defineProperty(window, 'lintrove', {
    value: Object.freeze({ App }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";

constexpr const char* kIsolatedWorldScript = R"js(
(() => {
  const TAG = '__lintroveBridgeCall';
  const handler = window.webkit.messageHandlers.__HANDLER__;
  window.addEventListener('message', (event) => {
    if (event.source !== window || event.data === null || typeof event.data !== 'object') return;
    const message = event.data[TAG];
    if (typeof message !== 'string') return;
    handler.postMessage(JSON.stringify({
      call: message,
      mainFrame: window === window.top,
      origin: window.location.origin,
    }));
  });
})();
)js";

std::string replaceAll(std::string text, const std::string& marker, const std::string& value) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

}  // namespace

std::string pageWorldBridgeScript(const std::vector<std::string>& methodNames) {
  std::string script =
      replaceAll(kPageWorldScript, "__METHODS__", nlohmann::json(methodNames).dump());
  return replaceAll(std::move(script), "__RECEIVER__", nlohmann::json(kBridgeReceiverName).dump());
}

std::string isolatedWorldBridgeScript() {
  return replaceAll(kIsolatedWorldScript, "__HANDLER__", kBridgeHandlerName);
}

}  // namespace lintrove
