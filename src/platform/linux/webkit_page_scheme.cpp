#include "platform/linux/webkit_page_scheme.h"

#include "core/page_tree.h"
#include "platform/file_type_icon.h"
#include "platform/linux/webkit_bridge_transport.h"
#include "platform/linux/webkit_uri_response.h"

namespace lintrove {

std::string pageOrigin() { return std::string(kPageScheme) + "://" + kPageHost; }

bool PageScheme::pageEmbedded() {
  return g_resources_get_info(LINTROVE_PAGE_RESOURCES "/index.html", G_RESOURCE_LOOKUP_FLAGS_NONE,
                              nullptr, nullptr, nullptr);
}

void PageScheme::registerWith(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, &PageScheme::onRequest, this,
                                         nullptr);
}

void PageScheme::onRequest(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<PageScheme*>(self)->serve(request);
}

void PageScheme::serve(WebKitURISchemeRequest* request) {
  if (originOfUri(webkit_uri_scheme_request_get_uri(request)) != pageOrigin()) {
    finishSchemeRequestNotFound(request);
    return;
  }
  g_autofree char* decoded =
      g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  if (decoded == nullptr) {
    finishSchemeRequestNotFound(request);
    return;
  }
  const std::string path = decoded;
  const std::optional<PageFileRequest> file = classifyPagePath(path);
  if (!file) {
    finishSchemeRequestNotFound(request);
    return;
  }
  if (file->iconFor) {
    serveFileIcon(request, *file->iconFor);
    return;
  }
  // The bridge scripts are user scripts injected at document start, so the
  // index document itself goes out unchanged.
  serveResource(request, file->index ? "index.html" : file->relative);
}

void PageScheme::serveFileIcon(WebKitURISchemeRequest* request, const std::string& fileName) {
  // Drawn at most 32 pixels wide, on screens of up to twice the usual density.
  constexpr int kIconPixels = 64;
  std::optional<std::string> picture = fileTypeIconPng(fileName, kIconPixels);
  if (!picture) {
    finishSchemeRequestNotFound(request);
    return;
  }
  finishSchemeRequest(request, 200, "image/png", takeIntoBytes(std::move(*picture)));
}

void PageScheme::serveResource(WebKitURISchemeRequest* request, const std::string& relative) {
  GBytes* data = g_resources_lookup_data((LINTROVE_PAGE_RESOURCES "/" + relative).c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (data == nullptr) {
    finishSchemeRequestNotFound(request);
    return;
  }
  const std::string type = contentTypeFor(relative);
  finishSchemeRequest(request, 200, type.c_str(), data);
}

}  // namespace lintrove
