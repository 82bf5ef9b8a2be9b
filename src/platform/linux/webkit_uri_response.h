#pragma once
// Finishing custom-scheme requests with a body, a status and headers.
#include <webkit2/webkit2.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace lintrove {

// The bytes of `text`, taken over without a copy.
GBytes* takeIntoBytes(std::string&& text);

// Answers with `body`, whose bytes the response takes over without a copy.
void finishSchemeRequest(WebKitURISchemeRequest* request, int status, const char* contentType,
                         GBytes* body,
                         std::initializer_list<std::pair<const char*, std::string>> headers = {});

void finishSchemeRequestWithText(
    WebKitURISchemeRequest* request, int status, const char* contentType, std::string text,
    std::initializer_list<std::pair<const char*, std::string>> headers = {});

void finishSchemeRequestNotFound(WebKitURISchemeRequest* request);

}  // namespace lintrove
