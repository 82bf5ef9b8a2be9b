#include "platform/linux/webkit_bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace lintrove {

namespace {

// Calls leave the page world as window messages that only a script of this
// window can send (event.source === window); frames of other origins cannot.
// The outcome is fetched from our own scheme: the request stays open until the
// call has finished. Long lists come in parts, one per animation frame, so the
// page keeps painting while a big answer arrives.
constexpr const char* kPageWorldScript = R"js(
(() => {
  const METHODS = __METHODS__;
  const ANSWERS = __ANSWER_PATH__;
  const TAG = '__lintroveBridgeCall';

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

  const fetchPart = async (id, index) => {
    const response = await fetch(ANSWERS + id + '/' + index, { cache: 'no-store' });
    if (!response.ok) throw new Error('bridge answer ' + id + '/' + index + ': ' + response.status);
    return response;
  };

  const settle = async (id) => {
    const first = await fetchPart(id, 0);
    const text = await first.text();
    if (first.headers.get('X-Bridge-Outcome') === 'reject') throw JSON.parse(text);
    const count = Number(first.headers.get('X-Bridge-Parts'));
    const value = JSON.parse(text);
    for (let index = 1; index < count; index += 1) {
      await nextFrame();
      const part = JSON.parse(await (await fetchPart(id, index)).text());
      for (const item of part) value.push(item);
    }
    return value;
  };

  // Every failure reaches the page as a rejection with a plain string.
  const asText = (reason) => (typeof reason === 'string' ? reason : String(reason && reason.message || reason));

  const call = (method, args) => {
    const id = newCallId();
    let message;
    try {
      message = JSON.stringify({ id, method, args: JSON.stringify(args) });
    } catch (error) {
      return Promise.reject('error parsing arguments: ' + asText(error));
    }
    window.postMessage({ [TAG]: message }, '*');
    return settle(id).catch((reason) => Promise.reject(asText(reason)));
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
  return replaceAll(std::move(script), "__ANSWER_PATH__", nlohmann::json(kBridgeAnswerPath).dump());
}

std::string isolatedWorldBridgeScript() {
  return replaceAll(kIsolatedWorldScript, "__HANDLER__", kBridgeHandlerName);
}

}  // namespace lintrove
