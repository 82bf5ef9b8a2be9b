#pragma once
// Finishing custom-scheme requests with a body and a status.
#include <webkit2/webkit2.h>

#include <string>

namespace lintrove {

// The bytes of `text`, taken over without a copy.
GBytes* takeIntoBytes(std::string&& text);

// Answers with `body`, whose bytes the response takes over without a copy.
void finishSchemeRequest(WebKitURISchemeRequest* request, int status, const char* contentType,
                         GBytes* body);

void finishSchemeRequestNotFound(WebKitURISchemeRequest* request);

}  // namespace lintrove
