#include "app/app_bridge.h"

#include <algorithm>
#include <functional>
#include <thread>

#include "app/app_search_transport.h"

namespace lintrove {

namespace {

// A value for the page whose texts may hold bytes that are not UTF-8, such as
// a path: those bytes are shown as U+FFFD, as in search records.
BridgeOutcome resolveWithText(const nlohmann::json& value) {
  return BridgeOutcome::resolve(
      {value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

// Each search runs the search tool, which keeps a core busy: many more
// searches at once than cores only slow each other down, and a burst of calls
// would start as many tools. The rest wait their turn, holding no thread. At
// least four run, so that a few searches held up by a slow folder do not keep
// the newest waiting; the pool keeps workers beyond these for other calls.
std::size_t searchesAtOnce() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() + 2, 4, 8);
}

}  // namespace

BridgeTable makeAppBridge(App& app) {
  BridgeTable table;
  table.add("HideWindow", "App.HideWindow", std::function{[&app] { app.HideWindow(); }});
  table.add("LoadConfig", "App.LoadConfig", std::function{[&app] { return app.LoadConfig(); }});
  table.add("LoadSettings", "App.LoadSettings",
            std::function{[&app] { return app.LoadSettings(); }});
  table.add("OpenInFinder", "App.OpenInFinder",
            std::function{[&app](const std::string& path) { return app.OpenInFinder(path); }});
  table.add("OpenFile", "App.OpenFile",
            std::function{[&app](const std::string& path) { return app.OpenFile(path); }});
  table.add("CopyPath", "App.CopyPath",
            std::function{[&app](const std::string& path) { return app.CopyPath(path); }});
  table.add("CopyFolderPath", "App.CopyFolderPath",
            std::function{[&app](const std::string& path) { return app.CopyFolderPath(path); }});
  table.add("SetPanelShape", "App.SetPanelShape",
            std::function{[&app](const std::string& left, const std::string& top,
                                 const std::string& width, const std::string& height,
                                 const std::string& radius) {
              return app.SetPanelShape(left, top, width, height, radius);
            }});
  table.add("SaveConfig", "App.SaveConfig",
            std::function{[&app](const std::string& folder) { return app.SaveConfig(folder); }});
  table.add("SearchObstacle", "App.SearchObstacle",
            std::function{[&app](const std::string& folder) {
              return resolveWithText(app.SearchObstacle(folder));
            }});
  table.add("HomeFolder", "App.HomeFolder",
            std::function{[&app] { return resolveWithText(app.HomeFolder()); }});
  table.add("SaveSettings", "App.SaveSettings", std::function{[&app](const std::string& settings) {
              return app.SaveSettings(settings);
            }});
  table
      .add("Search", "App.Search",
           std::function{[&app](BridgeCall& call, const std::string& query,
                                const std::string& folder) {
             // The name hits go ahead while the content pass runs.
             std::optional<SearchAnswer> answer =
                 app.Search(query, folder, call.stopToken(), [&call](const SearchAnswer& nameHits) {
                   call.sendPiece(nameHitsPiece(nameHits), PageForm::ShortRecords);
                 });
             // A query that cannot be searched says why instead of finding nothing.
             if (answer && answer->problem) return BridgeOutcome::reject(*answer->problem);
             // Nothing found because the tool failed is no answer.
             if (answer && answer->count == 0 && answer->toolFailure) {
               return BridgeOutcome::reject("the search tool failed: " + *answer->toolFailure);
             }
             return searchOutcome(answer);
           }})
      .maxRunning = searchesAtOnce();
  // Called on every key press: the page stops the calls of older text, and
  // those still waiting their turn then never run.
  table
      .add("SearchNames", "App.SearchNames",
           std::function{
               [&app](BridgeCall& call, const std::string& query, const std::string& folder) {
                 return searchOutcome(app.SearchNames(query, folder, call.stopToken()));
               }})
      .maxRunning = 2;
  table.add("SelectFolder", "App.SelectFolder",
            std::function{[&app] { return app.SelectFolder(); }});
  return table;
}

}  // namespace lintrove
