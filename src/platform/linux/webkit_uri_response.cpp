#include "platform/linux/webkit_uri_response.h"

namespace lintrove {

GBytes* takeIntoBytes(std::string&& text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
}

void finishSchemeRequest(WebKitURISchemeRequest* request, int status, const char* contentType,
                         GBytes* body) {
  const gsize size = g_bytes_get_size(body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, contentType);
  SoupMessageHeaders* httpHeaders = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(httpHeaders, "Content-Type", contentType);
  soup_message_headers_append(httpHeaders, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, httpHeaders);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

void finishSchemeRequestNotFound(WebKitURISchemeRequest* request) {
  finishSchemeRequest(request, 404, "text/plain; charset=utf-8", takeIntoBytes("Not Found"));
}

}  // namespace lintrove
