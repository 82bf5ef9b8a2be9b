#pragma once
// The application object: its exported methods (UpperCamelCase) are what the
// page can call through the bridge; the rest run start-up and global activation.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bridge/method_table.h"
#include "core/content_keeper.h"
#include "core/chord_rule.h"
#include "core/name_index.h"
#include "core/search.h"
#include "core/search_scope.h"
#include "core/serial_worker.h"
#include "core/use_history.h"
#include "platform/keyboard_hook.h"
#include "platform/window_shell.h"

namespace lintrove {

class App {
 public:
  // Points the debug log at the user's own file and locates the search tool,
  // once for the whole run.
  App();

  // The rows the page draws of an answer, and so the records it is sent.
  static constexpr std::size_t kRowsShown = 50;

  // Exported to the page.
  // The count of all hits and the first kRowsShown records, ranked;
  // `nameHitsFound` hears of the name hits before the content pass ends.
  // std::nullopt once stopped.
  std::optional<SearchAnswer> Search(const std::string& query, const std::string& folder,
                                     std::stop_token stop = {},
                                     const NameHitsFound& nameHitsFound = {});
  // The same count and records of the file-name hits alone, read from the name
  // index as it stands, while the user types: no child process is started.
  // std::nullopt when the index cannot answer for the folder now, or once stopped.
  std::optional<SearchAnswer> SearchNames(const std::string& query, const std::string& folder,
                                          std::stop_token stop = {});

  // Each takes a record's path, or its "uri", and gives back why it failed, in
  // words for the user.
  // The first two hide the window once the file manager or application has the file.
  std::optional<std::string> OpenInFinder(const std::string& pathOrUri);
  std::optional<std::string> OpenFile(const std::string& pathOrUri);
  std::optional<std::string> CopyPath(const std::string& pathOrUri);
  std::optional<std::string> CopyFolderPath(const std::string& pathOrUri);
  void HideWindow();
  // Where the panel lies in the window and its corner radius, as decimal numbers.
  std::optional<std::string> SetPanelShape(const std::string& left, const std::string& top,
                                           const std::string& width, const std::string& height,
                                           const std::string& cornerRadius);
  std::string SelectFolder();
  std::optional<std::string> SaveConfig(const std::string& folder);  // error text, if any
  std::string LoadConfig();
  // Why a search of `folder` ("" for the default folders) cannot look where
  // it should, for the panel to say instead of "Not found"; JSON null when it
  // can (see search_obstacle.h).
  nlohmann::json SearchObstacle(const std::string& folder);
  // The user's home folder, which the panel writes as "~" in paths.
  std::string HomeFolder();
  // The search settings and the user's default folders, as JSON, with why the
  // stored settings cannot be used when they cannot.
  BridgeOutcome LoadSettings();
  // Takes the settings in the form LoadSettings gives them; error text, if any.
  std::optional<std::string> SaveSettings(const std::string& settingsJson);

  // Start-up hook, called once by the window shell on a thread of its own.
  void startup(WindowContext* ctx);
  // The hidden window has come on screen (main thread).
  void windowShown();
  // The window shown has gone (main thread).
  void windowHidden();
  // Ends the keyboard hook and the session's shortcut, once the window shell's
  // start-up thread has ended; from then on App asks nothing more of the
  // window. The rest (the errands, the name index) ends with App.
  void stop();

 private:
  void ensureAccessibility();
  void registerHotkey();
  // What the global chord and the session's shortcut do: the window comes
  // forward, above the others, or goes when it is in front already.
  void summon();
  // On a Wayland session: the desktop's own global shortcut, or word of what to bind.
  void bindSessionShortcut(std::stop_token stop);
  // Starts the name index; it follows the scope once that is made.
  void startNameIndex();
  // A search's context for `scope`, its file names from the index when it
  // can answer: with `patience`, once it has taken in the changes noticed so
  // far (see NameIndex::rankNames).
  SearchContext searchContext(const SearchScope& scope,
                              std::optional<std::chrono::milliseconds> patience);
  // The user opened, revealed or copied the file at `path` from the panel.
  void noteUse(const std::string& path);
  // The uses the ranking reads: read again when either source changed.
  std::shared_ptr<const UseTimes> currentUses();
  // Makes the scope from the stored folder setting and search settings;
  // returns the lines for the log, which the caller writes where it may.
  std::vector<std::string> loadScope();
  // Makes the scope anew with what changed and has the index follow it;
  // returns the log's line of the new scope, none when it stayed the same.
  std::optional<std::string> changeScope(std::optional<std::string> chosenFolder,
                                         std::optional<SearchSettings> settings);
  // Where searches look now.
  std::shared_ptr<const SearchScope> scope();

  std::string searchTool_;  // set once, before any search
  // The constructor runs on the GTK thread, which never writes the log: a
  // rotation there could wait on another process's lock. Its lines wait here
  // for startup(), which writes them first.
  std::vector<std::string> constructionLines_;
  // Set once, before any search; null when the system lets no folder be watched.
  std::unique_ptr<NameIndex> nameIndex_;
  std::unique_ptr<UseHistory> useHistory_;  // set once, before any search
  std::mutex usesLock_;                     // guards the three below
  std::shared_ptr<const UseTimes> uses_;
  std::uint64_t usesHistoryVersion_ = 0;
  std::optional<std::int64_t> usesRecentListStamp_;
  // Kept fresh by the name index's notices, so set with it; declared after it,
  // so it is gone before the name index it listens to.
  std::unique_ptr<ContentKeeper> contentKeeper_;
  std::mutex scopeLock_;  // guards the three below
  std::string chosenFolder_;
  SearchSettings settings_;
  std::shared_ptr<const SearchScope> scope_;
  // Written once by startup before the hotkey task starts, read afterwards.
  std::atomic<WindowContext*> ctx_{nullptr};

  // Work asked for on the main thread that may wait (the log's turn, the
  // index's lock), done off it so the window never waits.
  SerialWorker errands_;
  // The chord, applied on the hook's thread alone.
  ChordRule chordRule_;
  std::unique_ptr<KeyboardHook> keyboardHook_;
  std::jthread sessionShortcut_;
};

}  // namespace lintrove
