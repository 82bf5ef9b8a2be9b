#include "platform/linux/webkit_bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace lintrove {

namespace {

// Calls leave the page world as window messages that only a script of this
// window can send (event.source === window); frames of other origins cannot.
// The native side hands each outcome back to the receiver below: a long list
// comes in parts, which the page queues and takes in between its frames, so it
// keeps painting while a big answer arrives.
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

  // A hidden window gets no animation frames; the timer keeps a call moving then.
  const nextFrame = () =>
    new Promise((resolve) => {
      requestAnimationFrame(() => resolve());
      setTimeout(resolve, 250);
    });

  // Every failure reaches the page as a rejection with a plain string.
  const asText = (reason) => (typeof reason === 'string' ? reason : String(reason && reason.message || reason));

  // Parts are taken in one after another while the page has spent less than
  // this on a call since its last frame; past it, the page paints a frame first.
  const BUSY_BUDGET_MS = 25;

  // Parses the parts of a resolved call in order, as far as they have come.
  const takeIn = async (id, call) => {
    call.takingIn = true;
    let busySince = performance.now();
    while (call.taken < call.count) {
      const text = call.texts[call.taken];
      if (text === undefined) {
        call.takingIn = false;  // the next part's arrival goes on from here
        return;
      }
      call.texts[call.taken] = undefined;
      let value;
      try {
        value = JSON.parse(text);
      } catch (error) {
        pending.delete(id);
        call.reject(asText(error));
        return;
      }
      if (call.taken === 0) call.value = value;
      else for (const item of value) call.value.push(item);
      call.taken += 1;
      if (call.taken < call.count && performance.now() - busySince >= BUSY_BUDGET_MS) {
        await nextFrame();
        busySince = performance.now();
      }
    }
    pending.delete(id);
    call.resolve(call.value);
  };

  // Takes one part of a call's outcome, a JSON text, and answers whether the
  // call still wants the rest.
  const receive = (id, index, count, outcome, text) => {
    const call = pending.get(id);
    if (!call) return false;
    if (outcome === 'reject') {
      pending.delete(id);
      let reason;
      try {
        reason = JSON.parse(text);
      } catch (error) {
        reason = error;
      }
      call.reject(asText(reason));
      return false;
    }
    call.count = count;
    call.texts[index] = text;
    if (!call.takingIn) takeIn(id, call);
    return pending.get(id) === call;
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
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject, value: null, texts: [], count: 0, taken: 0, takingIn: false });
      window.postMessage({ [TAG]: message }, '*');
    });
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
