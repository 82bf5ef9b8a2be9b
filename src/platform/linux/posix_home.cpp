#include <cstdlib>

#include "platform/home.h"

namespace lintrove {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  const char* user = std::getenv("USER");
  std::string folder = home != nullptr && *home != '\0'
                           ? std::string(home)
                           : "/home/" + std::string(user != nullptr ? user : "");
  // "HOME=/home/u/" must neither double the "/" before Desktop nor make a
  // caller's lstat follow a link at the end of the path.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::vector<std::string> defaultSearchFolders() {
  const std::string home = homeFolder();
  return {home + "/Desktop", home + "/Documents", home + "/Downloads"};
}

}  // namespace lintrove
