#pragma once
// Serves the page that the build embedded (lintrove_embed_page) under our own
// URI scheme: the index document, the other page files with fitting content
// types, the pictures of kinds of files, 404 for anything else.
#include <webkit2/webkit2.h>

#include <string>

namespace lintrove {

inline constexpr const char* kPageScheme = "lintrove";
inline constexpr const char* kPageHost = "app";

// "lintrove://app": the page's origin, the only one allowed to load or call.
std::string pageOrigin();

class PageScheme {
 public:
  // Whether the executable embeds a page with its index document.
  static bool pageEmbedded();

  void registerWith(WebKitWebContext* context);

 private:
  static void onRequest(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  void serveResource(WebKitURISchemeRequest* request, const std::string& relative);
  void serveFileIcon(WebKitURISchemeRequest* request, const std::string& fileName);
};

}  // namespace lintrove
