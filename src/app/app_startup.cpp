#include "app/app.h"

namespace lintrove {

void App::startup(WindowContext* ctx) { ctx_.store(ctx); }

}  // namespace lintrove
