#include <array>
#include <cstdlib>
#include <string_view>

#include "core/program_folders.h"
#include "platform/program_folders.h"

namespace lintrove {
namespace {

constexpr std::array<std::string_view, 5> kStandardFolders = {"/usr/local/bin", "/usr/bin", "/bin",
                                                              "/usr/sbin", "/sbin"};

}  // namespace

void addStandardProgramFolders() {
  const char* inherited = std::getenv("PATH");
  // A failure leaves the inherited value, which is all there is to fall back on.
  ::setenv("PATH",
           withStandardFolders(inherited != nullptr ? inherited : "", kStandardFolders).c_str(), 1);
}

}  // namespace lintrove
