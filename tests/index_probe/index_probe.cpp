// lintrove-index-probe [--inotify] [--watch-limit N] [--content FOLDER] FOLDER...:
// a test host of the name index, and with --content of the content index too,
// kept in FOLDER. It follows the folders and answers one command per line of
// standard input:
//   list       every file the index holds
//   find TEXT  the files whose folded name contains TEXT folded
//   show       what the window's showing does (unwatched folders are checked)
//   follow FOLDER[<tab>FOLDER...]  follows these folders from now on, as a
//              folder change does; answers "OK" at once
//   stats      the index's counts as one JSON line
//   rules      the arguments that apply the search's rules to a run of the
//              search tool, as one JSON list
//   names TEXT  the ranked name rows the panel shows as TEXT is typed, from the
//              index as it stands: {"ms", "count", "paths"} (the first 50)
//   search TEXT       a search of the folders with its names from the index
//                     (and its content candidates from the content index)
//   search-names TEXT the same with the search tool's own content pass
//   search-tool TEXT  the same with the search tool's own passes
//   answer index|tool TEXT  the answer of such a search as the page gets it
//   type index|tool stop|keep PAUSE TEXT
//              a search for each beginning of TEXT, PAUSE ms apart, each
//              on its own thread; "stop" stops the one before as it starts
// A search answers one JSON line with its times in ms: "names" when its name
// hits were known (0 when there were none), "contents" for its content pass
// (the tool over the folders, or the content index's candidates and the
// tool over them), "total" for the whole answer; a typing answers one line
// with "lastKeyToAnswer".
// A list is "LIST <bytes>\n" and the paths, a NUL after each; "STALE\n" when
// the index is not current within ten seconds. Log lines go to standard error.
// Uses are read as the app reads them: its use history and the desktop's
// recently used files.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/content_keeper.h"
#include "core/content_search.h"
#include "core/name_index.h"
#include "core/path_rules.h"
#include "core/prepared_pages.h"
#include "core/search.h"
#include "core/search_json.h"
#include "core/text_fold.h"
#include "core/tool_rules.h"
#include "core/use_history.h"
#include "platform/background_priority.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "platform/folder_watch.h"
#include "platform/freed_memory.h"
#include "platform/home.h"
#include "platform/prepared_pages.h"
#include "platform/process_info.h"
#include "platform/recent_files.h"
#include "platform/user_files.h"

namespace {

using namespace std::chrono_literals;

// Records an answer holds, as the page asks for them.
constexpr std::size_t kRecordsShown = 50;

// How long the latest content pass took, in ms. The content pass is a
// search's last run of the tool.
std::atomic<double> lastContentsMs{0};

template <typename Read>
void answerList(Read read) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string paths;
  while (!read(paths)) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::cout << "STALE\n" << std::flush;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  std::cout << "LIST " << paths.size() << "\n" << paths << std::flush;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Timed {
  double names = 0;
  double contents = 0;
  double total = 0;
  std::size_t records = 0;
  std::size_t nameHits = 0;
};

Timed timedSearch(const std::string& query, const lintrove::SearchContext& context,
                  std::stop_token stop = {}) {
  Timed timed;
  const auto start = std::chrono::steady_clock::now();
  const auto answer = lintrove::Search(query, "", context, kRecordsShown, stop,
                                       [&](const lintrove::SearchAnswer& hits) {
                                         timed.names = msSince(start);
                                         timed.nameHits = hits.count;
                                       });
  timed.total = msSince(start);
  timed.contents = lastContentsMs;
  timed.records = answer ? answer->count : 0;
  return timed;
}

double typeQuery(const std::string& text, std::chrono::milliseconds pause, bool stopOlder,
                 const lintrove::SearchContext& context) {
  std::vector<std::jthread> searches;
  std::vector<std::stop_source> stops;
  std::chrono::steady_clock::time_point lastKey;
  double lastAnswered = 0;
  for (std::size_t length = 1; length <= text.size(); ++length) {
    if (length > 1) std::this_thread::sleep_for(pause);
    if (stopOlder && !stops.empty()) stops.back().request_stop();
    stops.emplace_back();
    lastKey = std::chrono::steady_clock::now();
    const bool last = length == text.size();
    searches.emplace_back(
        [&, query = text.substr(0, length), stop = stops.back().get_token(), last] {
          timedSearch(query, context, stop);
          if (last) lastAnswered = msSince(lastKey);
        });
  }
  searches.clear();
  return lastAnswered;
}

}  // namespace

int main(int argc, char** argv) {
  lintrove::WatchMechanism mechanism = lintrove::WatchMechanism::Best;
  lintrove::NameIndexOptions options;
  std::vector<std::string> folders;
  std::string contentFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--inotify") {
      mechanism = lintrove::WatchMechanism::Inotify;
    } else if (argument == "--watch-limit" && i + 1 < argc) {
      options.watchLimit = std::stoul(argv[++i]);
    } else if (argument == "--content" && i + 1 < argc) {
      contentFolder = argv[++i];
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.empty()) {
    std::fprintf(stderr,
                 "usage: lintrove-index-probe [--inotify] [--watch-limit N] [--content FOLDER] "
                 "FOLDER...\n");
    return 2;
  }
  lintrove::usePagePreparer(lintrove::populatePagesForWriting);
  options.toolPath =
      lintrove::joinPath({lintrove::directoryOf(lintrove::executablePath()), "binary", "rg"});
  options.runChild = lintrove::runBackgroundChild;
  options.environment = lintrove::searchToolEnvironment();
  // As the app has it, so that its memory is the app's.
  options.returnFreedMemory = lintrove::returnFreedMemory;
  options.log = [](std::string_view line) { std::cerr << line << std::endl; };

  std::string whyNotFanotify;
  lintrove::NameIndex index(lintrove::makeFolderWatcher(mechanism, whyNotFanotify), options);
  if (!whyNotFanotify.empty()) std::cerr << whyNotFanotify << std::endl;
  lintrove::SearchScope scope;
  scope.folders = folders;
  index.follow(scope);
  std::unique_ptr<lintrove::ContentKeeper> content;
  if (!contentFolder.empty()) {
    lintrove::ContentKeeperOptions contentOptions;
    contentOptions.folder = contentFolder;
    contentOptions.log = options.log;
    contentOptions.runInBackground = lintrove::runThisThreadInBackground;
    contentOptions.returnFreedMemory = lintrove::returnFreedMemory;
    content = std::make_unique<lintrove::ContentKeeper>(index, contentOptions);
    content->follow(scope);
  }

  const std::vector<lintrove::FileUse> recorded =
      lintrove::UseHistory(lintrove::useHistoryPath()).uses();
  const std::vector<lintrove::FileUse> recent =
      lintrove::readRecentlyUsedList(lintrove::recentlyUsedListPath());
  lintrove::SearchContext toolSearch;
  toolSearch.toolPath = options.toolPath;
  toolSearch.scope = scope;
  toolSearch.runChild = [](const std::string& program, const std::vector<std::string>& arguments,
                           std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    lintrove::ChildRun run = lintrove::runChild(program, arguments, std::move(stop));
    lastContentsMs = msSince(start);
    return run;
  };
  toolSearch.types = lintrove::systemContentTypes();
  toolSearch.log = options.log;
  toolSearch.uses =
      std::make_shared<const lintrove::UseTimes>(lintrove::UseTimes{&recorded, &recent});
  lintrove::SearchContext indexedSearch = toolSearch;
  indexedSearch.indexedNames = [&](const lintrove::SearchScope& asked, lintrove::NameHits& hits,
                                   std::stop_token stop, std::string& whyNot) {
    return index.rankNames(asked, hits, 300ms, stop, whyNot);
  };

  lintrove::SearchContext namesOnlySearch = indexedSearch;
  lintrove::SearchContext asTyped = indexedSearch;
  asTyped.indexedNames = [&](const lintrove::SearchScope& asked, lintrove::NameHits& hits,
                             std::stop_token stop, std::string& whyNot) {
    return index.rankNames(asked, hits, std::nullopt, stop, whyNot);
  };
  if (content) {
    indexedSearch.indexedContent = [&](const lintrove::SearchScope& asked,
                                       const lintrove::TrigramQuery& required,
                                       const lintrove::ContentPassArguments& argumentsFor,
                                       std::stop_token stop) {
      const auto start = std::chrono::steady_clock::now();
      std::optional<lintrove::ChildRun> run =
          lintrove::indexedContentPass(*content, asked, required, options.toolPath, argumentsFor,
                                       lintrove::runChild, options.log, 300ms, std::move(stop));
      if (run) lastContentsMs = msSince(start);
      return run;
    };
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "list") {
      answerList([&](std::string& out) { return index.listAll(scope, 2s, out); });
    } else if (line.starts_with("find ")) {
      const std::string word = lintrove::folded(line.substr(5));
      answerList([&](std::string& out) { return index.findNames(scope, word, 2s, out); });
    } else if (line.starts_with("names ")) {
      const auto start = std::chrono::steady_clock::now();
      const auto rows = lintrove::SearchNames(line.substr(6), "", asTyped, kRecordsShown);
      const double ms = msSince(start);
      nlohmann::json paths = nlohmann::json::array();
      if (rows) {
        for (const lintrove::SearchResult& row : rows->records) paths.push_back(row.Path);
      }
      std::cout << nlohmann::json{{"ms", ms},
                                  {"count", rows ? nlohmann::json(rows->count) : nlohmann::json()},
                                  {"paths", paths}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << std::endl;
    } else if (line.starts_with("search ") || line.starts_with("search-names ") ||
               line.starts_with("search-tool ")) {
      const std::string form = line.substr(0, line.find(' '));
      const Timed timed =
          timedSearch(line.substr(form.size() + 1), form == "search-tool"    ? toolSearch
                                                    : form == "search-names" ? namesOnlySearch
                                                                             : indexedSearch);
      std::cout << nlohmann::json{{"names", timed.names},
                                  {"contents", timed.contents},
                                  {"total", timed.total},
                                  {"records", timed.records},
                                  {"nameHits", timed.nameHits}}
                << std::endl;
    } else if (line.starts_with("answer ")) {
      std::istringstream words(line.substr(7));
      std::string source;
      words >> source;
      const std::string query = line.substr(7 + source.size() + 1);
      const std::optional<lintrove::SearchAnswer> answer =
          lintrove::Search(query, "", source == "tool" ? toolSearch : indexedSearch, SIZE_MAX);
      std::cout << (answer ? lintrove::encodeSearchAnswer(*answer) : "null") << std::endl;
    } else if (line.starts_with("type ")) {
      std::istringstream words(line.substr(5));
      std::string source, stopping, text;
      long pause = 0;
      words >> source >> stopping >> pause >> text;
      const double lastKeyToAnswer =
          typeQuery(text, std::chrono::milliseconds(pause), stopping == "stop",
                    source == "tool" ? toolSearch : indexedSearch);
      std::cout << nlohmann::json{{"lastKeyToAnswer", lastKeyToAnswer}} << std::endl;
    } else if (line.starts_with("follow ")) {
      scope.folders.clear();
      std::istringstream given(line.substr(7));
      for (std::string folder; std::getline(given, folder, '\t');) scope.folders.push_back(folder);
      for (lintrove::SearchContext* context :
           {&toolSearch, &indexedSearch, &namesOnlySearch, &asTyped}) {
        context->scope = scope;
      }
      index.follow(scope);
      if (content) content->follow(scope);
      std::cout << "OK\n" << std::flush;
    } else if (line == "show") {
      index.windowShown();
      std::cout << "OK\n" << std::flush;
    } else if (line == "rules") {
      std::vector<std::string> arguments;
      lintrove::appendRuleArguments(arguments);
      std::cout << nlohmann::json(arguments) << std::endl;
    } else if (line == "stats") {
      const lintrove::NameIndexStats stats = index.stats();
      std::cout << nlohmann::json{{"files", stats.files},
                                  {"folders", stats.folders},
                                  {"memoryBytes", stats.memoryBytes},
                                  {"watchedFolders", stats.watchedFolders},
                                  {"unwatchedFolders", stats.unwatchedFolders}}
                << std::endl;
    }
  }
  return 0;
}
