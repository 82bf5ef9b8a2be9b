#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "core/log.h"
#include "core/log_lines.h"
#include "platform/process_info.h"
#include "platform/search_tool.h"
#include "platform/session_shortcut.h"
#include "platform/user_files.h"

namespace lintrove {

App::App() {
  setDebugLogFile(debugLogPath());
  useHistory_ = std::make_unique<UseHistory>(useHistoryPath());
  searchTool_ = locateSearchTool(
      executablePath(), [this](std::string_view line) { constructionLines_.emplace_back(line); });
  // Said at once: without its tool the app finds nothing by content, and only
  // as much by name as its index holds.
  if (::access(searchTool_.c_str(), X_OK) != 0) {
    const std::string problem = "Lintrove cannot run its search tool, " + searchTool_ + " (" +
                                std::strerror(errno) +
                                "): install ripgrep (on Debian: apt install ripgrep)";
    std::cerr << problem << std::endl;
    constructionLines_.push_back(problem);
  }
  startNameIndex();
  for (std::string& line : loadScope()) constructionLines_.push_back(std::move(line));
}

void App::startup(WindowContext* ctx) {
  ctx_.store(ctx);
  for (const std::string& line : constructionLines_) log(line);
  constructionLines_ = {};
  log(kStartupCalled);
  ensureAccessibility();
  if (isWaylandSession()) {
    sessionShortcut_ = std::jthread([this](std::stop_token stop) { bindSessionShortcut(stop); });
  } else {
    registerHotkey();
  }
}

void App::stop() {
  sessionShortcut_ = {};  // asks it to stop, then waits for it
  keyboardHook_.reset();
}

}  // namespace lintrove
