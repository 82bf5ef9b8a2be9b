#include "app/app.h"

namespace lintrove {

// Placeholders until global activation lands.
void App::ensureAccessibility() {}
void App::registerHotkey() {}

}  // namespace lintrove
