#include "app/app_bridge.h"

#include <cstdint>
#include <functional>
#include <memory>

#include "core/search_json.h"

namespace lintrove {

// Every copy on the way into the page costs by the byte. So the text is ASCII
// only (the web view keeps an all-ASCII text at one byte per character, but a
// single other character makes the whole text two bytes per character), and
// records travel in their short form where they can.
// A long list leads with its head, which reaches the page and is drawn before
// the bulk of the list is copied across; the rest is encoded meanwhile.
BridgeOutcome searchOutcome(SearchAnswer answer) {
  constexpr JsonCharacters kCharacters = JsonCharacters::Ascii;
  constexpr RecordForm kForm = RecordForm::ShortWherePossible;
  if (!answer || answer->size() <= kBridgeHeadRecords) {
    return BridgeOutcome::resolveShortRecords(
        encodeSearchAnswer(answer, kBridgePartBytes, kCharacters, kForm));
  }
  auto records = std::make_shared<const SearchResults>(std::move(*answer));
  BridgeOutcome outcome = BridgeOutcome::resolveShortRecords(
      encodeSearchRecords(*records, 0, kBridgeHeadRecords, SIZE_MAX, kCharacters, kForm));
  outcome.headOfListLength = records->size();
  outcome.laterParts = [records] {
    return encodeSearchRecords(*records, kBridgeHeadRecords, records->size(), kBridgePartBytes,
                               kCharacters, kForm);
  };
  return outcome;
}

BridgeTable makeAppBridge(App& app) {
  BridgeTable table;
  table.add("HideWindow", "App.HideWindow", std::function{[&app] { app.HideWindow(); }});
  table.add("LoadConfig", "App.LoadConfig", std::function{[&app] { return app.LoadConfig(); }});
  table.add("OpenInFinder", "App.OpenInFinder",
            std::function{[&app](const std::string& path) { return app.OpenInFinder(path); }});
  table.add("OpenFile", "App.OpenFile",
            std::function{[&app](const std::string& path) { return app.OpenFile(path); }});
  table.add("CopyPath", "App.CopyPath",
            std::function{[&app](const std::string& path) { return app.CopyPath(path); }});
  table.add("CopyFolderPath", "App.CopyFolderPath",
            std::function{[&app](const std::string& path) { return app.CopyFolderPath(path); }});
  table.add("SetPanelShape", "App.SetPanelShape",
            std::function{[&app](const std::string& height, const std::string& radius) {
              return app.SetPanelShape(height, radius);
            }});
  table.add("SaveConfig", "App.SaveConfig",
            std::function{[&app](const std::string& folder) { return app.SaveConfig(folder); }});
  table.add("Search", "App.Search",
            std::function{[&app](const std::string& query, const std::string& folder) {
              // Encoded here, on the call's own thread, in parts the page takes one at a time.
              return searchOutcome(app.Search(query, folder));
            }});
  table.add("SelectFolder", "App.SelectFolder",
            std::function{[&app] { return app.SelectFolder(); }});
  return table;
}

}  // namespace lintrove
