#include "app/app.h"
#include "core/file_uri.h"
#include "core/path_rules.h"
#include "platform/clipboard.h"
#include "platform/file_open.h"
#include "platform/file_reveal.h"

namespace lintrove {

// Each action that succeeds is a use of the file, which lifts it in the
// answers that follow. As a launcher does, the panel then makes way for the
// file manager or the application it started; after a failure it stays, with
// its message.
std::optional<std::string> App::OpenInFinder(const std::string& pathOrUri) {
  const std::string path = pathFromPage(pathOrUri);
  std::optional<std::string> failure = revealInFileManager(path);
  if (!failure) {
    noteUse(path);
    HideWindow();
  }
  return failure;
}

std::optional<std::string> App::OpenFile(const std::string& pathOrUri) {
  const std::string path = pathFromPage(pathOrUri);
  std::optional<std::string> failure = openWithDefaultApp(path);
  if (!failure) {
    noteUse(path);
    HideWindow();
  }
  return failure;
}

std::optional<std::string> App::CopyPath(const std::string& pathOrUri) {
  const std::string path = pathFromPage(pathOrUri);
  std::optional<std::string> failure = copyToClipboard(path);
  if (!failure) noteUse(path);
  return failure;
}

std::optional<std::string> App::CopyFolderPath(const std::string& pathOrUri) {
  const std::string path = pathFromPage(pathOrUri);
  std::optional<std::string> failure = copyToClipboard(directoryOf(path));
  if (!failure) noteUse(path);
  return failure;
}

}  // namespace lintrove
