#include "app/app.h"
#include "platform/home.h"
#include "platform/process_info.h"

namespace lintrove {

SearchAnswer App::Search(const std::string& query, const std::string& folder) {
  const ProcessInfo& process = processInfo();
  return lintrove::Search(query, folder,
                          {process.executablePath, process.startupDir, defaultSearchFolders()});
}

}  // namespace lintrove
