#include "app/app.h"

namespace lintrove {

// Placeholders until the window, file-manager and folder services land.
void App::OpenInFinder(const std::string&) {}
void App::HideWindow() {}
std::string App::SelectFolder() { return {}; }
std::optional<std::string> App::SaveConfig(const std::string&) { return std::nullopt; }
std::string App::LoadConfig() { return {}; }

}  // namespace lintrove
