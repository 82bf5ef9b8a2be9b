#include "app/app.h"
#include "core/file_uri.h"
#include "core/path_rules.h"
#include "platform/clipboard.h"
#include "platform/file_open.h"
#include "platform/file_reveal.h"

namespace lintrove {

std::optional<std::string> App::OpenInFinder(const std::string& pathOrUri) {
  return revealInFileManager(pathFromPage(pathOrUri));
}

// As a launcher does: the panel makes way for the application it started.
std::optional<std::string> App::OpenFile(const std::string& pathOrUri) {
  std::optional<std::string> failure = openWithDefaultApp(pathFromPage(pathOrUri));
  if (!failure) HideWindow();
  return failure;
}

std::optional<std::string> App::CopyPath(const std::string& pathOrUri) {
  return copyToClipboard(pathFromPage(pathOrUri));
}

std::optional<std::string> App::CopyFolderPath(const std::string& pathOrUri) {
  return copyToClipboard(directoryOf(pathFromPage(pathOrUri)));
}

}  // namespace lintrove
