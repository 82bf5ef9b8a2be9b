#include <cstdlib>

#include "platform/home.h"

namespace lintrove {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const char* user = std::getenv("USER");
  return std::string("/home/") + (user != nullptr ? user : "");
}

std::vector<std::string> defaultSearchFolders() {
  const std::string home = homeFolder();
  return {home + "/Desktop", home + "/Documents", home + "/Downloads"};
}

}  // namespace lintrove
