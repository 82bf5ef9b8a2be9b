#pragma once
// Keeps a name table equal to the search tool's listing of some folders:
// lists them, watches every folder the tool would enter, and re-lists what
// the system's notices of change touch. Single-threaded: one thread owns the
// keeper; readers of the table take its lock in shared mode, and every change
// to the table is made under that lock in exclusive mode.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/child_run.h"
#include "core/folder_scan.h"
#include "core/folder_watcher.h"
#include "core/name_table.h"
#include "core/rules_above.h"

namespace lintrove {

struct IndexKeeperOptions {
  std::string toolPath;
  ChildRunner runChild;         // starts the tool's listings
  ToolEnvironment environment;  // where the tool finds the user's settings
  std::function<void(std::string_view)> log;
  // The system's watch limit as the keeper takes it; 0 asks the watcher.
  std::size_t watchLimit = 0;
  // Told of every notice that the content at a path may have changed (a file
  // written, or an entry created, removed or moved, a folder with everything
  // below it), and of notices lost; for the content index.
  std::function<void(const std::string& path)> contentChanged;
  std::function<void()> everythingChanged;
};

class IndexKeeper {
 public:
  IndexKeeper(FolderWatcher& watcher, IndexKeeperOptions options, NameTable& table,
              std::shared_mutex& tableLock);

  // Follows `roots` from now on: the roots it follows already, listed whole,
  // stay as they are; the others are forgotten, and the new ones listed and
  // watched; every listing runs with `scopeArguments` (see search_scope.h),
  // and a change of them lists every root anew. Once `stop` is requested the
  // listing ends as soon as it can, and the roots it did not finish are
  // listed again by the next rebuild.
  void rebuild(const std::vector<std::string>& roots, std::vector<std::string> scopeArguments,
               std::stop_token stop = {});
  // Notes what the changes call for; work() carries it out.
  void note(const std::vector<FolderChange>& changes);
  // Notes a change check of every folder left unwatched.
  void checkUnwatched();
  // Notes what changed where no watch looks: the roots' paths and the rules
  // that apply to them from outside the table (see rules_above.h).
  void checkOutside();
  bool hasWork() const;
  // Whether the work noted needs whole root folders listed again.
  bool workRelistsRoots() const { return !rootsToRelist_.empty() || !wholeRelistWhy_.empty(); }
  // Carries out the work noted; stopped as rebuild() is.
  void work(std::stop_token stop = {});

  // Every root is listed, and a change under any of them would be noticed.
  bool followsEveryRoot() const;
  std::size_t watchedFolders() const { return roles_.size(); }
  std::size_t unwatchedFolders() const { return unwatched_.size(); }

 private:
  // What the entries at some paths were when last looked at.
  using Snapshot = std::vector<std::optional<EntryStamp>>;

  struct Root {
    std::string path;
    std::string lastName;
    bool indexable = false;       // a clean absolute path
    FolderId folder = kNoFolder;  // none while the path is no folder
    bool parentWatched = false;
    std::vector<std::string> rulesAbove;  // ruleFilesAbove(path)
    Snapshot outside;                     // the path itself, then rulesAbove
    bool listed = false;                  // listed whole, and followed since
  };
  // What one watched folder on disk stands for: folders of the table (a
  // folder under two roots given twice) and the parents of roots.
  struct Roles {
    std::vector<FolderId> folders;
    std::vector<std::size_t> parentOfRoots;
  };
  struct Stamps {
    std::int64_t folder = 0;
    std::int64_t rules = 0;
  };
  struct FolderListing;

  // Takes out of roots_ those listed whole, followed since and still wanted,
  // with their folders and watches.
  std::vector<Root> takeRootsStillFollowed(const std::vector<std::string>& wanted);
  void forgetEverything();
  void relistRoot(std::size_t root, std::string_view why);
  // Puts the root's folder in the table and watches it; false when its path
  // is no folder. Its subtree is left to list.
  bool startRoot(Root& root);
  Snapshot outsideOf(const Root& root) const;
  void noteRepository(FolderId folder, const std::string& path, bool isOne);
  void refreshModified(const std::vector<std::pair<FolderId, std::string>>& files);
  void listSubtrees(const std::vector<FolderId>& targets);
  void reconcile(const std::set<FolderId>& folders);
  FolderListing runListing(int depth, const std::vector<std::string>& paths);
  void dropBelow(FolderId folder);
  void dropFolder(FolderId folder);
  void collectBelow(FolderId folder, std::vector<FolderId>& out) const;
  // Releases what the folders below `folder`, and `folder` itself when
  // `itself`, hold of the watcher and the keeper's records.
  void releaseWatches(FolderId folder, bool itself);
  bool watchFolder(FolderId folder, const std::string& path, bool followLink);
  bool isWatched(FolderId folder) const;
  void recordAccess(FolderId folder, const std::string& path);
  // Notes a subtree to re-list when what the user may do in `folder` changed.
  void noteAccessChange(FolderId folder);
  void release(FolderId folder);
  void fallBack(std::string_view why);
  Stamps stampsOf(const std::string& path) const;
  std::size_t rootOf(FolderId folder) const;

  FolderWatcher& watcher_;
  IndexKeeperOptions options_;
  NameTable& table_;
  std::shared_mutex& tableLock_;

  std::vector<std::string> scopeArguments_;
  std::vector<Root> roots_;
  std::size_t watchBudget_ = 0;
  bool fellBack_ = false;
  bool notedOtherWatch_ = false;  // the log has said why a folder is watched otherwise
  bool toolUnreadable_ = false;   // its listings cannot say what it passed over
  std::stop_token stop_;          // of the rebuild or work running
  bool workStopped_ = false;      // work() was stopped: what it left undone is unknown
  std::unordered_map<WatchId, Roles> roles_;
  std::vector<WatchId> watchOf_;  // by folder; 0 for none
  // By folder: its folderAccessOf() when it was last listed.
  std::vector<std::uint8_t> accessOf_;
  std::unordered_map<FolderId, Stamps> unwatched_;
  // The folders of the table that are a repository's top, with the
  // snapshot of their repositoryRuleFiles().
  std::unordered_map<FolderId, Snapshot> repositories_;
  std::vector<std::string> userRules_;  // userRuleFiles()
  Snapshot userRulesSeen_;

  std::string wholeRelistWhy_;
  std::map<std::size_t, std::string> rootsToRelist_;
  std::map<FolderId, std::string> subtreesToRelist_;
  std::set<FolderId> toReconcile_;
};

}  // namespace lintrove
