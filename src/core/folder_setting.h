#pragma once
// The folder setting: the one folder the user chose to search ("" for the
// default folders), kept as the whole content of a small file of the user's
// own so that it outlives the page. Where that file lies is the platform's
// to say; these functions take its path.
#include <cstddef>
#include <optional>
#include <string>

namespace lintrove {

// No folder path comes near this; a larger file is not a setting of ours.
inline constexpr std::size_t kFolderSettingMaxBytes = 64 * 1024;

// Replaces the file's whole content with `folder`, byte for byte. The old file
// is swapped for a complete new one, so a reader never meets a half-written
// file and a link planted at `path` is replaced, never written through. A
// missing folder is made (mode 0700); a new file gets mode 0600 (less the
// umask), an existing one keeps its mode. Returns the error text on failure,
// also for a folder longer than kFolderSettingMaxBytes.
std::optional<std::string> saveFolderSetting(const std::string& path, const std::string& folder);

// The file's whole content, less one line end ("\n" or "\r\n") at its end;
// "" when it is missing, unreadable, a link, anything but a regular file, or
// larger than kFolderSettingMaxBytes (which is logged). When there is no file
// at `path` but one at `legacyPath` that this user owns and only this user
// could have written, that one is read and copied to `path`; the file at
// `legacyPath` itself is never changed.
std::string loadFolderSetting(const std::string& path, const std::string& legacyPath = {});

}  // namespace lintrove
