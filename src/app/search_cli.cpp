// lintrove-search QUERY [FOLDER...]: runs the same search the page runs and prints
// every record, in the same ranked order, as one JSON array: "[]" for a blank
// query, "null" when nothing matched.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/prepared_pages.h"
#include "core/query.h"
#include "core/search.h"
#include "core/search_json.h"
#include "core/search_scope.h"
#include "core/search_settings.h"
#include "core/use_history.h"
#include "core/write_all.h"
#include "platform/child_process.h"
#include "platform/content_types.h"
#include "platform/home.h"
#include "platform/prepared_pages.h"
#include "platform/process_info.h"
#include "platform/pseudo_file_systems.h"
#include "platform/recent_files.h"
#include "platform/search_tool.h"
#include "platform/user_files.h"

namespace {

constexpr const char* kUsage =
    "usage: lintrove-search [--] QUERY [FOLDER...]\n"
    "Searches the FOLDERs, or the folders of Lintrove's settings (by default the Desktop,\n"
    "Documents and Downloads folders of your home), for files whose name or text holds every\n"
    "word of QUERY, as the Lintrove panel does, and prints the answer the panel receives as\n"
    "JSON: a list of records, [] for a blank QUERY, null when nothing matched. \"--\" lets\n"
    "QUERY be --help. Where the search tool failed and nothing was found, it says why on\n"
    "standard error and exits with status 1.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && (first == "--help" || first == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "--") {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  lintrove::usePagePreparer(lintrove::populatePagesForWriting);
  lintrove::setDebugLogFile(lintrove::debugLogPath());
  const std::string tool = lintrove::locateSearchTool(
      lintrove::executablePath(), [](std::string_view line) { lintrove::log(line); });
  // The folders given, or the settings' (else the default ones), with the
  // settings' exclusions and switches.
  lintrove::LoadedSearchSettings settings =
      lintrove::loadSearchSettings(lintrove::searchSettingsPath());
  if (settings.damage) std::fprintf(stderr, "Warning: %s\n", settings.damage->c_str());
  const std::vector<std::string> given(argv + 2, argv + argc);
  if (!given.empty()) settings.settings.folders = given;
  lintrove::SearchContext context;
  context.toolPath = tool;
  context.scope = lintrove::scopeOf("", settings.settings, lintrove::defaultSearchFolders(),
                                    lintrove::pseudoFileSystemMounts());
  context.runChild = lintrove::runChild;
  context.types = lintrove::systemContentTypes();
  // The uses the app ranks by.
  const std::vector<lintrove::FileUse> recorded =
      lintrove::UseHistory(lintrove::useHistoryPath()).uses();
  const std::vector<lintrove::FileUse> recent =
      lintrove::readRecentlyUsedList(lintrove::recentlyUsedListPath());
  context.uses = std::make_shared<const lintrove::UseTimes>(lintrove::UseTimes{&recorded, &recent});

  const std::string_view query = argv[1];
  // One folder given is logged as the app logs the folder chosen.
  auto answer = lintrove::Search(query, given.size() == 1 ? given.front() : "", context, SIZE_MAX);
  if (answer && answer->count == 0 && answer->toolFailure) {
    std::fprintf(stderr, "lintrove-search: the search tool failed: %s\n",
                 answer->toolFailure->c_str());
    return 1;
  }
  lintrove::RecordList list;
  if (lintrove::parseQuery(query).empty()) {
    list.emplace();
  } else if (answer && answer->count > 0) {
    list = std::move(answer->records);
  }
  bool written = true;
  lintrove::writeSearchList(list, [&written](std::string_view piece) {
    written = written && lintrove::writeAll(STDOUT_FILENO, piece);
  });
  written = written && lintrove::writeAll(STDOUT_FILENO, "\n");
  if (answer && answer->problem) {
    std::fprintf(stderr, "Error: %s\n", answer->problem->c_str());
    return 1;
  }
  return written ? 0 : 1;
}
