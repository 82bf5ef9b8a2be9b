#pragma once
// The debug log's lines that tests and benchmarks wait for. Their texts, and
// the order in which a run writes them, are a contract: each is written here
// once, and tests/e2e/log_lines.py reads this file, so a change of wording is
// one edit. "{}" marks where a value goes (a quoted text where the line quotes
// it); logLine() fills them in.
//
// A run of the app writes, in this order: kToolLocated (and kToolFallback
// when the bundled tool is missing), kStartupCalled, kAccessibilityChecked and
// kAccessibilityTrusted or kAccessibilityPrompting, then on X11
// kHotkeyRegistering, kHotkeyStarting and kHotkeyStarted (the chord is armed)
// or on Wayland kShortcutBound. A search writes kSearchCalled; a query that is
// not blank goes on with kSearchCalledIn, the two passes (kNamesFromIndex or
// kNamesListed, then kContentsRead, which kContentsFromIndex or
// kContentsWithoutIndex comes before when the content index is kept),
// kSearchToolFailed when a pass failed as a whole, kSearchFirstRow when it
// found anything, and kSearchDone; or kSearchStopped.
#include <initializer_list>
#include <string>
#include <string_view>

namespace lintrove {

// Start-up.
inline constexpr std::string_view kToolLocated = "exeDir={} rgPath={}";
inline constexpr std::string_view kToolFallback = "rg not found at exeDir, fallback to {}";
inline constexpr std::string_view kStartupCalled = "startup called";
inline constexpr std::string_view kAccessibilityChecked = "AXIsProcessTrusted: {}";
inline constexpr std::string_view kAccessibilityTrusted = "accessibility OK, skip";
inline constexpr std::string_view kAccessibilityPrompting = "accessibility NOT OK, prompting...";

// The global chord on X11: the hook is armed once kHotkeyStarted says "true".
inline constexpr std::string_view kHotkeyRegistering = "registerHotkey: start";
inline constexpr std::string_view kHotkeyStarting = "registerHotkey: calling hook.Start()";
inline constexpr std::string_view kHotkeyStarted =
    "registerHotkey: hook.Start() done, ch not nil: {}";
inline constexpr std::string_view kHotkeyTriggered = "HOTKEY TRIGGERED";

// The global shortcut a Wayland desktop keeps for the app.
inline constexpr std::string_view kShortcutBound = "global shortcuts: bound {}";
inline constexpr std::string_view kShortcutTriggered = "SESSION SHORTCUT TRIGGERED";
// Without one, the user hears of it once in a desktop notification: "sent",
// or "given before".
inline constexpr std::string_view kShortcutAdvice = "shortcut advice: {}";

// The window brought forward by the chord, the shortcut or a command.
inline constexpr std::string_view kWindowShown = "window shown";

// The folder button pressed where the dialog cannot start in the home folder.
inline constexpr std::string_view kFolderDialogRefused =
    "folder dialog not shown: the home folder {} is not a folder of its own";

// A search, from the page or lintrove-search.
inline constexpr std::string_view kSearchCalled = "Search called: {}";
inline constexpr std::string_view kSearchCalledIn = "Search called: {}, folder={}";
inline constexpr std::string_view kSearchFolderNotDirectory =
    "Search folder is not a directory: {}";
inline constexpr std::string_view kNamesFromIndex = "pass1 from the name index: {} hits";
inline constexpr std::string_view kNamesListed = "pass1 err={} outLen={}";
// Why the name index did not serve a search that asked it; kNamesListed follows.
inline constexpr std::string_view kNamesNotFromIndex = "name index not used: {}";
inline constexpr std::string_view kNamesComplaint = "pass1 output: {}";
inline constexpr std::string_view kContentsRead = "pass2 err={} outLen={}";
// The first pass that failed as a whole (search_obstacle.h), in the tool's words.
inline constexpr std::string_view kSearchToolFailed = "Search tool failed: {}";
// A further word of the query looked for in the folders of the hits so far.
inline constexpr std::string_view kContentsChecked = "pass2 check err={} outLen={}";
// A pattern the search tool refuses.
inline constexpr std::string_view kPatternRefused = "Search refused: {}";
// The first row's rank key (rank_key.h) and path, before kSearchDone.
inline constexpr std::string_view kSearchFirstRow = "Search first row: {} path={}";
inline constexpr std::string_view kContentsFromIndex =
    "pass2 from the content index: {} candidates ({} named, {} walked)";
inline constexpr std::string_view kContentsWithoutIndex = "pass2 without the content index: {}";
inline constexpr std::string_view kSearchDone = "Search done: {} results";
inline constexpr std::string_view kSearchStopped = "Search stopped: {}";
// Why the panel cannot search where it should, each time the page asks
// (search_obstacle.h): the obstacle's kind and its subject, quoted.
inline constexpr std::string_view kSearchObstacle = "search obstacle: {} {}";

// The name index.
inline constexpr std::string_view kIndexBuilt =
    "index built: {} files, {} ms, {} folders watched by {}";
inline constexpr std::string_view kIndexRelistedAll = "index re-listed: every folder because {}";
inline constexpr std::string_view kIndexRelisted = "index re-listed: {} because {}";
inline constexpr std::string_view kIndexFellBack = "index fell back: {}";
inline constexpr std::string_view kIndexWatchedOtherwise =
    "index watches {} and folders like it otherwise: {}";

// The content index. After kContentIndexLoaded or kContentIndexBuilt comes
// kContentIndexReady once every change noted meanwhile is taken in.
inline constexpr std::string_view kContentIndexLoaded =
    "content index loaded: {} files, {}; each file is checked against it";
inline constexpr std::string_view kContentIndexNotLoaded = "content index not loaded: {}";
inline constexpr std::string_view kContentIndexBuilding = "content index building: {} files";
inline constexpr std::string_view kContentIndexBuilt =
    "content index built: {} files ({} not indexed), {} of text, {} ms, {} on disk";
inline constexpr std::string_view kContentIndexNotBuilt = "content index not built: {}";
inline constexpr std::string_view kContentIndexReady = "content index ready: {} files";
inline constexpr std::string_view kContentIndexTookIn =
    "content index took in {} changes, {} files read";
inline constexpr std::string_view kContentIndexMerged =
    "content index merged: {} files read again, {} files, {} ms, {} on disk";
inline constexpr std::string_view kContentIndexNotMerged = "content index not merged: {}";
inline constexpr std::string_view kContentIndexTooLarge =
    "content index bound: {} files over {} MiB not indexed; every query reads them";
inline constexpr std::string_view kContentIndexOff = "content index off: {} {}";
inline constexpr std::string_view kContentIndexBound =
    "content index bound: {} MiB of text indexed; the other {} files are read by every query";

// The form with each "{}" replaced by the next value, in order; a "{}" with
// no value left stays as it is. Values are not searched for marks.
std::string logLine(std::string_view form, std::initializer_list<std::string_view> values);

// What every line of the form starts with: its text before the first "{}".
constexpr std::string_view logPrefix(std::string_view form) {
  return form.substr(0, form.find("{}"));
}

}  // namespace lintrove
