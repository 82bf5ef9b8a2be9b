#include "app/app.h"
#include "platform/child_process.h"
#include "platform/home.h"

namespace lintrove {

SearchAnswer App::Search(const std::string& query, const std::string& folder,
                         std::stop_token stop) {
  return lintrove::Search(query, folder, {searchTool_, defaultSearchFolders(), runChild},
                          std::move(stop));
}

}  // namespace lintrove
