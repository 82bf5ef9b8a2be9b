#pragma once
// Serves the embedded page under our own URI scheme: the index document, the
// other page files with fitting content types, 404 for anything else.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace lintrove {

inline constexpr const char* kPageScheme = "lintrove";
inline constexpr const char* kPageHost = "app";

// "lintrove://app": the page's origin, the only one allowed to load or call.
std::string pageOrigin();

class PageScheme {
 public:
  explicit PageScheme(std::string pageRoot);

  // Finds the folder of the embedded tree `treePath` that holds the index
  // document; nothing when the tree has none.
  static std::optional<std::string> locatePageRoot(const std::string& treePath);

  void registerWith(WebKitWebContext* context);

 private:
  static void onRequest(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  void serveResource(WebKitURISchemeRequest* request, const std::string& relative);

  const std::string pageRoot_;
};

}  // namespace lintrove
