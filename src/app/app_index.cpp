#include <system_error>

#include "app/app.h"
#include "core/log.h"
#include "core/log_lines.h"
#include "platform/background_priority.h"
#include "platform/child_process.h"
#include "platform/folder_watch.h"
#include "platform/freed_memory.h"
#include "platform/home.h"
#include "platform/user_files.h"

namespace lintrove {

void App::startNameIndex() {
  std::string whyNotFanotify;
  std::unique_ptr<FolderWatcher> watcher;
  try {
    watcher = makeFolderWatcher(WatchMechanism::Best, whyNotFanotify);
  } catch (const std::system_error& error) {
    constructionLines_.push_back(
        logLine(kIndexFellBack, {std::string("no folder can be watched (") + error.what() +
                                 "), so the search tool lists every search's names"}));
    return;
  }
  if (!whyNotFanotify.empty()) {
    constructionLines_.push_back("index watches with inotify: " + whyNotFanotify);
  }
  NameIndexOptions options;
  options.toolPath = searchTool_;
  options.runChild = runBackgroundChild;
  options.environment = searchToolEnvironment();
  options.returnFreedMemory = returnFreedMemory;
  nameIndex_ = std::make_unique<NameIndex>(std::move(watcher), std::move(options));
  ContentKeeperOptions contentOptions;
  contentOptions.folder = cacheFolder();
  contentOptions.runInBackground = runThisThreadInBackground;
  contentOptions.returnFreedMemory = returnFreedMemory;
  contentKeeper_ = std::make_unique<ContentKeeper>(*nameIndex_, std::move(contentOptions));
}

void App::windowHidden() {
  // Hidden is how the app spends most of its run: what the searches freed
  // goes back to the system rather than waiting in the allocator for the next.
  errands_.post([] { returnFreedMemory(); });
}

void App::windowShown() {
  errands_.post([this] {
    log(kWindowShown);
    // Folders the index could not watch are checked while the user types.
    if (nameIndex_) nameIndex_->windowShown();
  });
}

}  // namespace lintrove
