#pragma once
// The web view that shows the page: transparent, no context menu, no developer
// tools, confined to the page's own origin.
#include <webkit2/webkit2.h>

#include <string>

namespace lintrove {

// A new web view whose context and content manager are ready for the page
// scheme and the bridge to be attached; `transparent` lets only the page paint.
// Its user agent names "Lintrove" and `version`.
WebKitWebView* createPageView(bool transparent, const std::string& version);

// Refuses every navigation, in any frame, that leaves `origin`; opens http and
// https addresses that the page asks to open in a new window in the user's browser.
void confinePageView(WebKitWebView* view, const std::string& origin);

}  // namespace lintrove
