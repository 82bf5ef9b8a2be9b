#pragma once
// The folder setting: the one folder the user chose to search ("" for the
// default folders), kept as the whole content of a small file in the
// temporary folder so that it outlives the page.
#include <optional>
#include <string>

namespace lintrove {

// "dir.txt" in TMPDIR, or in "/tmp" when TMPDIR is unset or empty, joined with
// one "/" and cleaned lexically.
std::string folderSettingPath();

// Replaces the file's whole content with `folder`, byte for byte. The old file
// is swapped for a complete new one, so a reader never meets a half-written
// file and a link planted at `path` is replaced, never written through. A new
// file gets mode 0644 (less the umask); an existing one keeps its mode.
// Returns the error text on failure.
std::optional<std::string> saveFolderSetting(const std::string& path, const std::string& folder);

// The file's whole content, unchanged; "" when it is missing, unreadable, a
// link or anything but a regular file.
std::string loadFolderSetting(const std::string& path);

}  // namespace lintrove
