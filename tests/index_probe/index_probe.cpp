// lintrove-index-probe [--inotify] [--watch-limit N] FOLDER...: a test host of
// the name index. It follows the folders and answers one command per line of
// standard input:
//   list       every file the index holds
//   find TEXT  the files whose lower-cased name contains TEXT lower-cased
//   show       what the window's showing does (unwatched folders are checked)
//   stats      the index's counts as one JSON line
// A list is "LIST <bytes>\n" and the paths, a NUL after each; "STALE\n" when
// the index is not current within ten seconds. Log lines go to standard error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/name_index.h"
#include "core/path_rules.h"
#include "core/unicode_text.h"
#include "platform/child_process.h"
#include "platform/folder_watch.h"
#include "platform/process_info.h"

namespace {

using namespace std::chrono_literals;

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

}  // namespace

int main(int argc, char** argv) {
  lintrove::WatchMechanism mechanism = lintrove::WatchMechanism::Best;
  lintrove::NameIndexOptions options;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--inotify") {
      mechanism = lintrove::WatchMechanism::Inotify;
    } else if (argument == "--watch-limit" && i + 1 < argc) {
      options.watchLimit = std::stoul(argv[++i]);
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.empty()) {
    std::fprintf(stderr, "usage: lintrove-index-probe [--inotify] [--watch-limit N] FOLDER...\n");
    return 2;
  }
  options.toolPath =
      lintrove::joinPath({lintrove::directoryOf(lintrove::executablePath()), "binary", "rg"});
  options.runChild = lintrove::runChild;
  options.log = [](std::string_view line) { std::cerr << line << std::endl; };

  std::string whyNotFanotify;
  lintrove::NameIndex index(lintrove::makeFolderWatcher(mechanism, whyNotFanotify), options);
  if (!whyNotFanotify.empty()) std::cerr << whyNotFanotify << std::endl;
  index.follow(folders);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "list") {
      answerList([&](std::string& out) { return index.listAll(folders, 2s, out); });
    } else if (line.starts_with("find ")) {
      std::string query;
      lintrove::toLowerInto(line.substr(5), query);
      answerList([&](std::string& out) { return index.findNames(folders, query, 2s, out); });
    } else if (line == "show") {
      index.windowShown();
      std::cout << "OK\n" << std::flush;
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
