#include <gio/gunixmounts.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/pseudo_file_systems.h"

namespace lintrove {
namespace {

// Kernel views, by their type in the mount table. Not tmpfs or ramfs, which
// hold real files, nor autofs, over which a real file system is mounted when
// its folder is entered. GLib's own list of "system" types takes in tmpfs and
// overlay (the root of many containers), so it cannot serve.
constexpr std::array<std::string_view, 21> kPseudoTypes = {
    "proc",      "sysfs",       "devtmpfs", "devpts",     "cgroup",   "cgroup2",   "debugfs",
    "tracefs",   "securityfs",  "pstore",   "bpf",        "configfs", "fusectl",   "mqueue",
    "hugetlbfs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs", "nfsd"};

}  // namespace

std::vector<std::string> pseudoFileSystemMounts() {
  std::vector<std::string> mounts;
  g_autolist(GUnixMountEntry) entries = g_unix_mounts_get(nullptr);
  for (const GList* at = entries; at != nullptr; at = at->next) {
    auto* entry = static_cast<GUnixMountEntry*>(at->data);
    const std::string_view type = g_unix_mount_get_fs_type(entry);
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) {
      mounts.emplace_back(g_unix_mount_get_mount_path(entry));
    }
  }
  return mounts;
}

}  // namespace lintrove
