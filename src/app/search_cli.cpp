// lintrove-search QUERY [FOLDER]: runs the same search the page runs and prints
// exactly the JSON the page would receive.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/search.h"
#include "core/search_json.h"
#include "core/write_all.h"
#include "platform/child_process.h"
#include "platform/home.h"
#include "platform/process_info.h"
#include "platform/search_tool.h"
#include "platform/user_files.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: lintrove-search QUERY [FOLDER]\n");
    return 2;
  }
  lintrove::setDebugLogFile(lintrove::debugLogPath());
  const std::string tool = lintrove::locateSearchTool(
      lintrove::executablePath(), [](std::string_view line) { lintrove::log(line); });
  lintrove::SearchContext context;
  context.toolPath = tool;
  context.defaultFolders = lintrove::defaultSearchFolders();
  context.runChild = lintrove::runChild;
  const lintrove::SearchAnswer answer = lintrove::Search(argv[1], argc == 3 ? argv[2] : "", context);
  bool written = true;
  lintrove::writeSearchAnswer(answer, [&written](std::string_view piece) {
    written = written && lintrove::writeAll(STDOUT_FILENO, piece);
  });
  return written && lintrove::writeAll(STDOUT_FILENO, "\n") ? 0 : 1;
}
