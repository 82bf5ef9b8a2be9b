#include "app/app.h"

namespace lintrove {

std::optional<std::vector<SearchResult>> App::Search(const std::string&, const std::string&) {
  return std::vector<SearchResult>{};  // placeholder until the search service lands
}

}  // namespace lintrove
