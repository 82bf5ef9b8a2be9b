#pragma once
// A notification in the desktop's notification area: what a user who started
// the app from the menu or at login must hear of, since they never see its
// output.
#include <string>

namespace lintrove {

// Sends the notice `id` (a later one of the same id replaces it) with its
// title and body, from any thread. Does nothing where the process runs no
// application registered with the desktop.
void sendDesktopNotice(const std::string& id, const std::string& title, const std::string& body);

}  // namespace lintrove
