// lintrove-search QUERY [FOLDER]: runs the same search the page runs and prints
// every record, in the same ranked order, as one JSON array: "[]" for a blank
// query, "null" when nothing matched.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/prepared_pages.h"
#include "core/search.h"
#include "core/search_json.h"
#include "core/unicode_text.h"
#include "core/use_history.h"
#include "core/write_all.h"
#include "platform/child_process.h"
#include "platform/home.h"
#include "platform/prepared_pages.h"
#include "platform/process_info.h"
#include "platform/recent_files.h"
#include "platform/search_tool.h"
#include "platform/user_files.h"

namespace {

constexpr const char* kUsage =
    "usage: lintrove-search [--] QUERY [FOLDER]\n"
    "Searches FOLDER, or the Desktop, Documents and Downloads folders of your home, for files\n"
    "whose name holds QUERY or whose content matches it, as the Lintrove panel does, and prints\n"
    "the answer the panel receives as JSON: a list of records, [] for a blank QUERY, null when\n"
    "nothing matched. \"--\" lets QUERY be --help. Where the search tool failed and nothing was\n"
    "found, it says why on standard error and exits with status 1.\n";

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
  if (argc < 2 || argc > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  lintrove::usePagePreparer(lintrove::populatePagesForWriting);
  lintrove::setDebugLogFile(lintrove::debugLogPath());
  const std::string tool = lintrove::locateSearchTool(
      lintrove::executablePath(), [](std::string_view line) { lintrove::log(line); });
  lintrove::SearchContext context;
  context.toolPath = tool;
  context.defaultFolders = lintrove::defaultSearchFolders();
  context.runChild = lintrove::runChild;
  // The uses the app ranks by.
  const std::vector<lintrove::FileUse> recorded =
      lintrove::UseHistory(lintrove::useHistoryPath()).uses();
  const std::vector<lintrove::FileUse> recent =
      lintrove::readRecentlyUsedList(lintrove::recentlyUsedListPath());
  context.uses = std::make_shared<const lintrove::UseTimes>(lintrove::UseTimes{&recorded, &recent});

  const std::string_view query = argv[1];
  auto answer = lintrove::Search(query, argc == 3 ? argv[2] : "", context, SIZE_MAX);
  if (answer && answer->count == 0 && answer->toolFailure) {
    std::fprintf(stderr, "lintrove-search: the search tool failed: %s\n",
                 answer->toolFailure->c_str());
    return 1;
  }
  lintrove::RecordList list;
  if (lintrove::trimSpace(query).empty()) {
    list.emplace();
  } else if (answer && answer->count > 0) {
    list = std::move(answer->records);
  }
  bool written = true;
  lintrove::writeSearchList(list, [&written](std::string_view piece) {
    written = written && lintrove::writeAll(STDOUT_FILENO, piece);
  });
  return written && lintrove::writeAll(STDOUT_FILENO, "\n") ? 0 : 1;
}
