#include "bridge/page_glue.h"

#include <nlohmann/json.hpp>

namespace lintrove {

namespace {

constexpr const char* kGlueScript = R"js(
(() => {
  const METHODS = Object.freeze(__METHODS__);
  const TAG = __TAG__;
  let listener = null;
  const receive = (envelope) => (listener ? listener(envelope) : false);
  Object.defineProperty(window, __RECEIVER__, { value: receive, writable: false, configurable: false, enumerable: false });
  const glue = Object.freeze({
    methods: METHODS,
    post: (text) => window.postMessage({ [TAG]: String(text) }, '*'),
    listen: (receiver) => {
      if (listener) throw new Error('the bridge has its receiver already');
      listener = receiver;
    },
  });
  Object.defineProperty(window, 'lintrove', { value: glue, writable: false, configurable: false, enumerable: false });
})();
)js";

}  // namespace

std::string replaceAll(std::string text, const std::string& marker, const std::string& value) {
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

std::string pageGlueScript(const std::vector<std::string>& methodNames) {
  std::string script = replaceAll(kGlueScript, "__METHODS__", nlohmann::json(methodNames).dump());
  script = replaceAll(std::move(script), "__TAG__", nlohmann::json(kPageMessageTag).dump());
  return replaceAll(std::move(script), "__RECEIVER__", nlohmann::json(kPageReceiverName).dump());
}

}  // namespace lintrove
