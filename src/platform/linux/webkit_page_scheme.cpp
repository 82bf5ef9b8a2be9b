#include "platform/linux/webkit_page_scheme.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/page_tree.h"
#include "platform/linux/webkit_bridge_transport.h"
#include "platform/linux/webkit_uri_response.h"

namespace lintrove {

namespace {

void collectResourceFiles(const std::string& folder, const std::string& prefix,
                          std::vector<std::string>& files) {
  char** children =
      g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (children == nullptr) return;
  for (char** child = children; *child != nullptr; ++child) {
    const std::string name = *child;
    if (!name.empty() && name.back() == '/') {
      collectResourceFiles(folder + "/" + name.substr(0, name.size() - 1), prefix + name, files);
    } else {
      files.push_back(prefix + name);
    }
  }
  g_strfreev(children);
}

}  // namespace

std::string pageOrigin() { return std::string(kPageScheme) + "://" + kPageHost; }

PageScheme::PageScheme(std::string pageRoot) : pageRoot_(std::move(pageRoot)) {}

std::optional<std::string> PageScheme::locatePageRoot(const std::string& treePath) {
  std::vector<std::string> files;
  collectResourceFiles(treePath, "", files);
  std::optional<std::string> root = findPageRoot(files);
  if (!root) return std::nullopt;
  return root->empty() ? treePath : treePath + "/" + *root;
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
  char* decoded = g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr);
  if (decoded == nullptr) {
    finishSchemeRequestNotFound(request);
    return;
  }
  const std::string path = decoded;
  g_free(decoded);
  const std::optional<PageFileRequest> file = classifyPagePath(path);
  if (!file) {
    finishSchemeRequestNotFound(request);
    return;
  }
  // The bridge scripts are user scripts injected at document start, so the
  // index document itself goes out unchanged.
  serveResource(request, file->index ? "index.html" : file->relative);
}

void PageScheme::serveResource(WebKitURISchemeRequest* request, const std::string& relative) {
  GBytes* data = g_resources_lookup_data((pageRoot_ + "/" + relative).c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (data == nullptr) {
    finishSchemeRequestNotFound(request);
    return;
  }
  const std::string type = contentTypeFor(relative);
  finishSchemeRequest(request, 200, type.c_str(), data);
}

}  // namespace lintrove
