#pragma once
// The application object: its exported methods (UpperCamelCase) are what the
// page can call through the bridge; the rest run start-up and global activation.
#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/name_index.h"
#include "core/search.h"
#include "platform/window_shell.h"

namespace lintrove {

class App {
 public:
  // Points the debug log at the user's own file and locates the search tool,
  // once for the whole run.
  App();

  // Exported to the page.
  // `nameHitsFound` hears of the name hits before the content pass ends.
  SearchAnswer Search(const std::string& query, const std::string& folder,
                      std::stop_token stop = {}, const NameHitsFound& nameHitsFound = {});
  // Each takes a record's path, or its "uri", and gives back why it failed, in
  // words for the user.
  std::optional<std::string> OpenInFinder(const std::string& pathOrUri);
  std::optional<std::string> OpenFile(const std::string& pathOrUri);  // hides the window once open
  std::optional<std::string> CopyPath(const std::string& pathOrUri);
  std::optional<std::string> CopyFolderPath(const std::string& pathOrUri);
  void HideWindow();
  // The panel's height and corner radius in the window, as decimal numbers.
  std::optional<std::string> SetPanelShape(const std::string& height,
                                           const std::string& cornerRadius);
  std::string SelectFolder();
  std::optional<std::string> SaveConfig(const std::string& folder);  // error text, if any
  std::string LoadConfig();

  // Start-up hook, called once by the window shell on a thread of its own.
  void startup(WindowContext* ctx);
  // The hidden window has come on screen (main thread).
  void windowShown();

 private:
  void ensureAccessibility();
  void registerHotkey();
  // What the global shortcut does: the window comes forward, above the others.
  void showOnTop();
  // On a Wayland session: the desktop's own global shortcut, or word of what to bind.
  void bindSessionShortcut();
  // Starts the name index on the folders that searches will cover.
  void startNameIndex();
  // The folders a search of `folder` ("" for the default ones) covers.
  static std::vector<std::string> foldersOf(const std::string& folder);

  std::string searchTool_;  // set once, before any search
  // Set once, before any search; null when the system lets no folder be watched.
  std::unique_ptr<NameIndex> nameIndex_;
  // Written once by startup before the hotkey task starts, read afterwards.
  std::atomic<WindowContext*> ctx_{nullptr};
};

}  // namespace lintrove
