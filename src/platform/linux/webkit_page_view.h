#pragma once
// The web view that shows the page: transparent, no context menu, no developer
// tools, confined to the page's own origin.
#include <webkit2/webkit2.h>

#include <string>

namespace lintrove {

// A new web view whose context and content manager are ready for the page
// scheme and the bridge to be attached; `transparent` lets only the page paint.
WebKitWebView* createPageView(bool transparent);

// Refuses every navigation, in any frame, that leaves `origin`; opens http and
// https addresses that the page asks to open in a new window in the user's browser.
void confinePageView(WebKitWebView* view, const std::string& origin);

// Lets the view's HTTPS requests to `host` accept the certificate in `pemFile`
// (test builds only); reports on standard error when the file cannot be read.
void trustCertificateForHost(WebKitWebView* view, const std::string& pemFile,
                             const std::string& host);

}  // namespace lintrove
