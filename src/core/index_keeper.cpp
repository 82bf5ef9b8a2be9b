#include "core/index_keeper.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "core/folder_scan.h"
#include "core/log_format.h"
#include "core/log_lines.h"
#include "core/path_rules.h"
#include "core/tree_listing.h"

namespace lintrove {
namespace {

// The files whose presence or content changes what the tool passes over in
// their folder and below it.
constexpr std::array<std::string_view, 4> kRuleNames = {".gitignore", ".ignore", ".rgignore",
                                                        ".git"};
// A folder that changed this shortly before its listing began may have
// changed between the listing and its watch, so it is listed once more.
constexpr std::int64_t kRecentNs = 1'000'000'000;
// Folders per run of the tool, which keeps its command line short.
constexpr std::size_t kPathsPerRun = 256;
// Rounds of follow-up work per call of work(); the rest waits for the next.
constexpr int kMaxRounds = 8;
// Folders read or watched between two looks at the stop token: a few
// milliseconds' work.
constexpr std::size_t kFoldersPerStopCheck = 256;

bool isRuleName(std::string_view name) {
  return std::find(kRuleNames.begin(), kRuleNames.end(), name) != kRuleNames.end();
}

// The tool's rule for hidden entries and the node_modules glob: the same for
// every folder below a root, so they need no word from the tool.
bool passedOverByName(std::string_view name) {
  return name.starts_with('.') || name == "node_modules";
}

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A folder's change time moves with every entry made or removed in it, so a
// folder stands for its identity alone.
std::optional<EntryStamp> ruleStampOf(const std::string& path) {
  std::optional<EntryStamp> stamp = stampOf(path);
  if (stamp && stamp->isFolder) stamp->changed = stamp->size = 0;
  return stamp;
}

std::vector<std::optional<EntryStamp>> snapshotOf(const std::vector<std::string>& paths) {
  std::vector<std::optional<EntryStamp>> snapshot;
  snapshot.reserve(paths.size());
  for (const std::string& path : paths) snapshot.push_back(ruleStampOf(path));
  return snapshot;
}

std::optional<std::string> readSettings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string childPath(std::string_view parent, std::string_view name) {
  std::string path(parent);
  appendPathElement(path, name);
  return path;
}

// Below a root given otherwise the tool applies its rules differently when a
// folder is listed on its own, so only these roots are indexed.
bool isCleanAbsolute(std::string_view path) {
  return path.starts_with('/') && cleanPath(path) == withoutTrailingSlash(path);
}

}  // namespace

struct IndexKeeper::FolderListing {
  std::vector<ChildRun> runs;  // the views below point into their output
  std::unordered_map<std::string_view, std::vector<std::string_view>> filesByFolder;
  std::unordered_set<std::string> passedOver;

  bool passesOver(const std::string& path) const {
    return !passedOver.empty() && passedOver.contains(lossyUtf8(path));
  }
  // The tool prints a path below a root given as "/a/" as "/a/b"; the folder of
  // a listed file is thus found under its path without a trailing "/".
  const std::vector<std::string_view>& filesIn(std::string_view folder) const {
    static const std::vector<std::string_view> kNone;
    const auto found = filesByFolder.find(withoutTrailingSlash(folder));
    return found == filesByFolder.end() ? kNone : found->second;
  }
};

IndexKeeper::IndexKeeper(FolderWatcher& watcher, IndexKeeperOptions options, NameTable& table,
                         std::shared_mutex& tableLock)
    : watcher_(watcher), options_(std::move(options)), table_(table), tableLock_(tableLock) {}

IndexKeeper::FolderListing IndexKeeper::runListing(int depth,
                                                   const std::vector<std::string>& paths) {
  FolderListing listing;
  const ListingDepth listingDepth =
      depth == 1 ? ListingDepth::DirectEntries : ListingDepth::WholeTree;
  for (std::size_t start = 0; start < paths.size(); start += kPathsPerRun) {
    const std::vector<std::string> chunk(
        paths.begin() + start, paths.begin() + std::min(paths.size(), start + kPathsPerRun));
    ChildRun run = options_.runChild(
        options_.toolPath, treeListingArguments(listingDepth, chunk, scopeArguments_), stop_);
    if (run.stopped() || stop_.stop_requested()) break;
    for (const std::string_view path : listedFiles(run.out.view())) {
      const std::size_t slash = path.rfind('/');
      if (slash == std::string_view::npos) continue;
      const std::string_view folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
      listing.filesByFolder[folder].push_back(path.substr(slash + 1));
    }
    std::optional<std::unordered_set<std::string>> passedOver = passedOverEntries(run.err.view());
    if (passedOver) {
      listing.passedOver.merge(*passedOver);
    } else if (!toolUnreadable_) {
      // Without the entries the tool passed over, folders it skips would be
      // listed on their own, and their files taken in.
      toolUnreadable_ = true;
      options_.log(
          logLine(kIndexFellBack, {"the search tool's debug output is not recognised (" +
                                   quote(run.err.view().substr(0, run.err.view().find('\n'))) +
                                   "), so the search tool lists every search's names"}));
    }
    listing.runs.push_back(std::move(run));
  }
  return listing;
}

void IndexKeeper::rebuild(const std::vector<std::string>& rootPaths,
                          std::vector<std::string> scopeArguments, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  stop_ = std::move(stop);
  // Roots listed with other arguments (hidden files, exclusions) hold other files.
  const bool listedAlike = scopeArguments == scopeArguments_;
  scopeArguments_ = std::move(scopeArguments);
  std::vector<Root> kept = listedAlike ? takeRootsStillFollowed(rootPaths) : std::vector<Root>{};
  if (kept.empty()) {
    forgetEverything();
  } else {
    for (const Root& root : roots_) {
      if (root.folder != kNoFolder) dropFolder(root.folder);
    }
    rootsToRelist_.clear();
    std::erase_if(subtreesToRelist_,
                  [&](const auto& entry) { return !table_.isLive(entry.first); });
    std::erase_if(toReconcile_, [&](FolderId folder) { return !table_.isLive(folder); });
    // The parents of roots are watched again below, for the roots' new places.
    for (auto& [id, roles] : roles_) roles.parentOfRoots.clear();
  }

  roots_.clear();
  for (const std::string& path : rootPaths) {
    const auto keep =
        std::find_if(kept.begin(), kept.end(), [&](const Root& root) { return root.path == path; });
    if (keep != kept.end()) {
      roots_.push_back(std::move(*keep));
      kept.erase(keep);
      continue;
    }
    Root root;
    root.path = path;
    root.lastName = lastElement(path);
    root.indexable = isCleanAbsolute(path);
    roots_.push_back(std::move(root));
  }
  std::vector<FolderId> targets;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    Root& root = roots_[i];
    if (!root.indexable) {
      options_.log(logLine(kIndexFellBack, {quote(root.path) + " is not a clean absolute path, so "
                                                               "the search tool lists its names"}));
      continue;
    }
    root.parentWatched = false;
    if (withoutTrailingSlash(root.path) != "/") {
      const std::string parent = directoryOf(withoutTrailingSlash(root.path));
      const WatchOutcome outcome = roles_.size() < watchBudget_
                                       ? watcher_.watch(parent, true)
                                       : WatchOutcome{WatchOutcome::Status::LimitReached};
      if (outcome.status == WatchOutcome::Status::Watching) {
        roles_[outcome.id].parentOfRoots.push_back(i);
        root.parentWatched = true;
      }
    }
    if (!root.listed && startRoot(root)) targets.push_back(root.folder);
  }
  // Watched again above, a folder stands for nothing now only when no root
  // is below it any more.
  for (auto at = roles_.begin(); at != roles_.end();) {
    if (at->second.folders.empty() && at->second.parentOfRoots.empty()) {
      watcher_.unwatch(at->first);
      at = roles_.erase(at);
    } else {
      ++at;
    }
  }
  listSubtrees(targets);
  // Stopped, the roots listed in part stay unlisted, so the next rebuild
  // drops them.
  if (stop_.stop_requested()) return;
  for (Root& root : roots_) root.listed = true;

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  std::shared_lock lock(tableLock_);
  options_.log(logLine(kIndexBuilt, {std::to_string(table_.fileCount()), std::to_string(ms),
                                     std::to_string(roles_.size()), watcher_.mechanism()}));
}

std::vector<IndexKeeper::Root> IndexKeeper::takeRootsStillFollowed(
    const std::vector<std::string>& wanted) {
  std::vector<Root> kept;
  // After dropped notices or stopped work no root can be trusted.
  if (workStopped_ || !wholeRelistWhy_.empty()) return kept;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    Root& root = roots_[i];
    if (root.listed && !rootsToRelist_.contains(i) &&
        std::find(wanted.begin(), wanted.end(), root.path) != wanted.end()) {
      kept.push_back(std::move(root));
      root.folder = kNoFolder;
    }
  }
  return kept;
}

void IndexKeeper::forgetEverything() {
  {
    std::unique_lock lock(tableLock_);
    table_ = NameTable();
  }
  watcher_.unwatchAll();
  roles_.clear();
  watchOf_.clear();
  accessOf_.clear();
  unwatched_.clear();
  repositories_.clear();
  userRules_ = userRuleFiles(options_.environment, readSettings);
  userRulesSeen_ = snapshotOf(userRules_);
  fellBack_ = false;
  notedOtherWatch_ = false;
  toolUnreadable_ = false;
  workStopped_ = false;
  wholeRelistWhy_.clear();
  rootsToRelist_.clear();
  subtreesToRelist_.clear();
  toReconcile_.clear();
  const std::size_t limit = options_.watchLimit > 0 ? options_.watchLimit : watcher_.systemLimit();
  // Room is left for the user's other programs, which share the limit.
  watchBudget_ = limit - limit / 4;
}

void IndexKeeper::note(const std::vector<FolderChange>& changes) {
  std::vector<std::pair<FolderId, std::string>> written;
  for (const FolderChange& change : changes) {
    if (change.kind == FolderChange::Kind::Overflow) {
      wholeRelistWhy_ = "the system dropped notices of change";
      if (options_.everythingChanged) options_.everythingChanged();
      continue;
    }
    if (change.kind == FolderChange::Kind::Attributes && change.folder == kUnknownFolder) {
      for (const auto& [folder, stamps] : unwatched_) noteAccessChange(folder);
      continue;
    }
    const auto found = roles_.find(change.folder);
    if (found == roles_.end()) continue;
    const Roles& roles = found->second;
    if (options_.contentChanged && change.kind != FolderChange::Kind::FolderGone &&
        !change.name.empty()) {
      for (const FolderId folder : roles.folders) {
        if (table_.isLive(folder)) {
          options_.contentChanged(childPath(table_.pathOf(folder), change.name));
        }
      }
    }
    const bool isRule = isRuleName(change.name);
    for (const std::size_t root : roles.parentOfRoots) {
      if (change.kind == FolderChange::Kind::Entry && change.name == roots_[root].lastName) {
        rootsToRelist_.emplace(root, "it was created, moved or deleted");
      } else if (isRule && change.kind != FolderChange::Kind::FolderGone) {
        rootsToRelist_.emplace(root, change.name + " changed in the folder above it");
      } else if (change.kind == FolderChange::Kind::Attributes &&
                 change.name == roots_[root].lastName && roots_[root].folder != kNoFolder) {
        noteAccessChange(roots_[root].folder);
      }
    }
    for (const FolderId folder : roles.folders) {
      switch (change.kind) {
        case FolderChange::Kind::FolderGone: {
          const std::size_t root = rootOf(folder);
          if (root < roots_.size()) {
            rootsToRelist_.emplace(root, "it was moved or deleted");
          } else if (table_.isLive(folder)) {
            toReconcile_.insert(table_.parentOf(folder));
          }
          break;
        }
        case FolderChange::Kind::Entry:
        case FolderChange::Kind::Written:
          if (isRule) {
            subtreesToRelist_.emplace(folder, change.name + " changed");
          } else if (change.kind == FolderChange::Kind::Entry) {
            toReconcile_.insert(folder);
          } else if (!change.entryIsFolder) {
            written.emplace_back(folder, change.name);
          }
          break;
        case FolderChange::Kind::Attributes:
          // What the tool lists follows what the user may read.
          if (change.name.empty()) {
            noteAccessChange(folder);
          } else if (isRule) {
            subtreesToRelist_.emplace(folder, change.name + " changed");
          } else if (change.entryIsFolder && table_.isLive(folder)) {
            const FolderId child = table_.childNamed(folder, change.name);
            if (child != kNoFolder) noteAccessChange(child);
          }
          break;
        case FolderChange::Kind::Modified:
        case FolderChange::Kind::Overflow:
          break;
      }
    }
  }
  refreshModified(written);
}

// A file written in place keeps its name, so only its time changes.
void IndexKeeper::refreshModified(const std::vector<std::pair<FolderId, std::string>>& files) {
  if (files.empty()) return;
  std::vector<std::int64_t> times;
  for (const auto& [folder, name] : files) {
    times.push_back(table_.isLive(folder)
                        ? modifiedTimeOf(childPath(table_.pathOf(folder), name)).value_or(0)
                        : 0);
  }
  std::unique_lock lock(tableLock_);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (table_.isLive(files[i].first))
      table_.setModified(files[i].first, files[i].second, times[i]);
  }
}

void IndexKeeper::checkUnwatched() {
  for (auto& [folder, stamps] : unwatched_) {
    if (!table_.isLive(folder)) continue;
    const Stamps now = stampsOf(table_.pathOf(folder));
    if (now.rules != stamps.rules) {
      subtreesToRelist_.emplace(folder, "its ignore rules changed");
    } else if (now.folder != stamps.folder) {
      toReconcile_.insert(folder);
    }
    stamps = now;
  }
}

bool IndexKeeper::hasWork() const {
  return !wholeRelistWhy_.empty() || !rootsToRelist_.empty() || !subtreesToRelist_.empty() ||
         !toReconcile_.empty();
}

void IndexKeeper::work(std::stop_token stop) {
  stop_ = std::move(stop);
  if (!wholeRelistWhy_.empty()) {
    options_.log(logLine(kIndexRelistedAll, {wholeRelistWhy_}));
    std::vector<std::string> paths;
    for (Root& root : roots_) {
      paths.push_back(root.path);
      root.listed = false;
    }
    wholeRelistWhy_.clear();
    rebuild(paths, scopeArguments_, stop_);
    return;
  }
  for (int round = 0; round < kMaxRounds && hasWork() && !stop_.stop_requested(); ++round) {
    const auto roots = std::exchange(rootsToRelist_, {});
    for (const auto& [root, why] : roots) relistRoot(root, why);

    const auto subtrees = std::exchange(subtreesToRelist_, {});
    std::vector<FolderId> targets;
    for (const auto& [folder, why] : subtrees) {
      if (!table_.isLive(folder)) continue;
      bool underAnother = false;
      for (FolderId above = table_.parentOf(folder); above != kNoFolder && !underAnother;
           above = table_.parentOf(above)) {
        underAnother = subtrees.contains(above);
      }
      if (underAnother) continue;
      const std::string path = table_.pathOf(folder);
      options_.log(logLine(kIndexRelisted, {quote(path), why}));
      dropBelow(folder);
      // Unreadable before, it may be watched now.
      if (!isWatched(folder)) {
        unwatched_.erase(folder);
        watchFolder(folder, path, rootOf(folder) < roots_.size());
      }
      recordAccess(folder, path);
      targets.push_back(folder);
    }
    listSubtrees(targets);

    reconcile(std::exchange(toReconcile_, {}));
  }
  // Work cut short leaves no record of what it did not do.
  if (stop_.stop_requested()) workStopped_ = true;
}

bool IndexKeeper::followsEveryRoot() const {
  return !toolUnreadable_ && !workStopped_ &&
         std::all_of(roots_.begin(), roots_.end(), [](const Root& root) {
           return root.indexable && root.listed &&
                  (root.parentWatched || withoutTrailingSlash(root.path) == "/");
         });
}

void IndexKeeper::relistRoot(std::size_t index, std::string_view why) {
  Root& root = roots_[index];
  options_.log(logLine(kIndexRelisted, {quote(root.path), why}));
  if (root.folder != kNoFolder) dropFolder(root.folder);
  root.folder = kNoFolder;
  if (startRoot(root)) listSubtrees({root.folder});
  root.listed = !stop_.stop_requested();
}

bool IndexKeeper::startRoot(Root& root) {
  // Seen before the listing: a change meanwhile is seen by the next check.
  root.rulesAbove = ruleFilesAbove(root.path);
  root.outside = outsideOf(root);
  if (!isFolder(root.path)) return false;
  {
    std::unique_lock lock(tableLock_);
    root.folder = table_.addRoot(root.path);
  }
  watchFolder(root.folder, root.path, true);
  return true;
}

IndexKeeper::Snapshot IndexKeeper::outsideOf(const Root& root) const {
  Snapshot snapshot = {ruleStampOf(root.path)};
  for (std::optional<EntryStamp>& stamp : snapshotOf(root.rulesAbove)) {
    snapshot.push_back(std::move(stamp));
  }
  return snapshot;
}

void IndexKeeper::checkOutside() {
  const bool userRulesChanged = snapshotOf(userRules_) != userRulesSeen_;
  if (userRulesChanged) {
    // The settings may name other excludes now.
    userRules_ = userRuleFiles(options_.environment, readSettings);
    userRulesSeen_ = snapshotOf(userRules_);
  }
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    Root& root = roots_[i];
    if (!root.indexable) continue;
    const Snapshot now = outsideOf(root);
    if (userRulesChanged) {
      rootsToRelist_.emplace(i, "the user's git settings or excludes changed");
    } else if (now.front() != root.outside.front()) {
      rootsToRelist_.emplace(i, "it, or a folder above it, was moved, made or deleted");
    } else if (now != root.outside) {
      rootsToRelist_.emplace(i, "ignore rules above it changed");
    }
  }
  for (const auto& [folder, seen] : repositories_) {
    if (table_.isLive(folder) && snapshotOf(repositoryRuleFiles(table_.pathOf(folder))) != seen) {
      subtreesToRelist_.emplace(folder, "its repository's excludes changed");
    }
  }
}

void IndexKeeper::noteRepository(FolderId folder, const std::string& path, bool isOne) {
  if (isOne) {
    repositories_[folder] = snapshotOf(repositoryRuleFiles(path));
  } else {
    repositories_.erase(folder);
  }
}

// Lists the trees below `targets` (watched folders of the table with nothing
// below them) and watches every folder the tool enters in them.
void IndexKeeper::listSubtrees(const std::vector<FolderId>& targets) {
  if (targets.empty()) return;
  const std::int64_t listedFrom = nowNs();
  struct Node {
    FolderId id;
    std::size_t parent;
    std::string name;
    std::string path;
  };
  std::vector<Node> nodes;
  std::vector<std::string> paths;
  for (const FolderId target : targets) {
    paths.push_back(table_.pathOf(target));
    nodes.push_back({target, 0, {}, paths.back()});
  }
  const FolderListing listing = runListing(0, paths);
  if (stop_.stop_requested()) return;
  // The folders the tool entered: those it did not pass over.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i % kFoldersPerStopCheck == 0 && stop_.stop_requested()) return;
    const std::optional<std::vector<std::string>> subfolders = subfoldersOf(nodes[i].path);
    if (!subfolders) continue;
    for (const std::string& name : *subfolders) {
      if (passedOverByName(name)) continue;
      std::string path = childPath(nodes[i].path, name);
      if (listing.passesOver(path)) continue;
      nodes.push_back({kNoFolder, i, name, std::move(path)});
    }
  }
  std::vector<std::vector<std::int64_t>> modified;
  for (const Node& node : nodes) {
    modified.push_back(modifiedTimesIn(node.path, listing.filesIn(node.path)));
  }
  {
    std::unique_lock lock(tableLock_);
    for (std::size_t i = targets.size(); i < nodes.size(); ++i) {
      nodes[i].id = table_.addFolder(nodes[nodes[i].parent].id, nodes[i].name);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      table_.setFiles(nodes[i].id, listing.filesIn(nodes[i].path), modified[i]);
    }
  }
  for (const Node& node : nodes) {
    noteRepository(node.id, node.path, listing.passesOver(childPath(node.path, ".git")));
  }
  for (std::size_t i = targets.size(); i < nodes.size(); ++i) {
    if (i % kFoldersPerStopCheck == 0 && stop_.stop_requested()) return;
    watchFolder(nodes[i].id, nodes[i].path, false);
    const std::optional<std::int64_t> changed = changeTimeOf(nodes[i].path);
    if (!changed || *changed >= listedFrom - kRecentNs) {
      toReconcile_.insert(nodes[i].id);
      toReconcile_.insert(nodes[nodes[i].parent].id);
    }
  }
}

// Makes each folder's own files and subfolders those the tool lists now.
void IndexKeeper::reconcile(const std::set<FolderId>& folders) {
  std::vector<FolderId> live;
  std::vector<std::string> paths;
  for (const FolderId folder : folders) {
    if (!table_.isLive(folder)) continue;
    live.push_back(folder);
    paths.push_back(table_.pathOf(folder));
    if (unwatched_.contains(folder)) unwatched_[folder] = stampsOf(paths.back());
  }
  if (live.empty()) return;
  const FolderListing listing = runListing(1, paths);
  if (stop_.stop_requested()) return;
  std::vector<std::optional<std::vector<std::string>>> subfolders;
  std::vector<std::vector<std::int64_t>> modified;
  for (const std::string& path : paths) {
    subfolders.push_back(subfoldersOf(path));
    modified.push_back(modifiedTimesIn(path, listing.filesIn(path)));
  }

  struct NewFolder {
    FolderId parent;
    std::string name;
    std::string path;
    FolderId id = kNoFolder;
  };
  std::vector<NewFolder> added;
  {
    std::unique_lock lock(tableLock_);
    for (std::size_t i = 0; i < live.size(); ++i) {
      const FolderId folder = live[i];
      if (!table_.isLive(folder)) continue;
      if (!subfolders[i]) {
        // Gone or unreadable: its parent drops it, or, for a root, the
        // notice about the root does.
        if (rootOf(folder) >= roots_.size()) toReconcile_.insert(table_.parentOf(folder));
        continue;
      }
      std::unordered_set<std::string_view> entered;
      for (const std::string& name : *subfolders[i]) {
        if (!passedOverByName(name) && !listing.passesOver(childPath(paths[i], name))) {
          entered.insert(name);
        }
      }
      for (const FolderId child : table_.childrenOf(folder)) {
        if (entered.erase(table_.nameOf(child)) == 0) {
          releaseWatches(child, true);
          table_.removeFolder(child);
        }
      }
      for (const std::string& name : *subfolders[i]) {
        if (entered.contains(name)) added.push_back({folder, name, childPath(paths[i], name)});
      }
      table_.setFiles(folder, listing.filesIn(paths[i]), modified[i]);
      noteRepository(folder, paths[i], listing.passesOver(childPath(paths[i], ".git")));
    }
    for (NewFolder& folder : added) folder.id = table_.addFolder(folder.parent, folder.name);
  }
  std::vector<FolderId> newTargets;
  for (const NewFolder& folder : added) {
    watchFolder(folder.id, folder.path, false);
    newTargets.push_back(folder.id);
  }
  listSubtrees(newTargets);
}

void IndexKeeper::collectBelow(FolderId folder, std::vector<FolderId>& out) const {
  for (const FolderId child : table_.childrenOf(folder)) {
    out.push_back(child);
    collectBelow(child, out);
  }
}

void IndexKeeper::releaseWatches(FolderId folder, bool itself) {
  std::vector<FolderId> gone;
  if (itself) gone.push_back(folder);
  collectBelow(folder, gone);
  for (const FolderId dropped : gone) release(dropped);
}

void IndexKeeper::dropBelow(FolderId folder) {
  releaseWatches(folder, false);
  std::unique_lock lock(tableLock_);
  table_.clearBelow(folder);
}

void IndexKeeper::dropFolder(FolderId folder) {
  releaseWatches(folder, true);
  std::unique_lock lock(tableLock_);
  table_.removeFolder(folder);
}

void IndexKeeper::noteAccessChange(FolderId folder) {
  if (!table_.isLive(folder)) return;
  if (folder >= accessOf_.size() || folderAccessOf(table_.pathOf(folder)) != accessOf_[folder]) {
    subtreesToRelist_.emplace(folder, "its permissions changed");
  }
}

bool IndexKeeper::isWatched(FolderId folder) const {
  return folder < watchOf_.size() && watchOf_[folder] != 0;
}

void IndexKeeper::recordAccess(FolderId folder, const std::string& path) {
  if (accessOf_.size() <= folder) accessOf_.resize(folder + 1, 0);
  accessOf_[folder] = folderAccessOf(path);
}

bool IndexKeeper::watchFolder(FolderId folder, const std::string& path, bool followLink) {
  recordAccess(folder, path);
  WatchOutcome outcome{WatchOutcome::Status::LimitReached};
  if (roles_.size() < watchBudget_) {
    outcome = watcher_.watch(path, followLink);
  } else if (!fellBack_) {
    fallBack("watch limit of " + std::to_string(watchBudget_) + " folders reached");
  }
  switch (outcome.status) {
    case WatchOutcome::Status::Watching:
      if (!outcome.note.empty() && !notedOtherWatch_) {
        notedOtherWatch_ = true;
        options_.log(logLine(kIndexWatchedOtherwise, {quote(path), outcome.note}));
      }
      roles_[outcome.id].folders.push_back(folder);
      if (watchOf_.size() <= folder) watchOf_.resize(folder + 1, 0);
      watchOf_[folder] = outcome.id;
      return true;
    case WatchOutcome::Status::LimitReached:
      if (!fellBack_) fallBack("the system refused more watches");
      unwatched_[folder] = stampsOf(path);
      return false;
    case WatchOutcome::Status::Failed:
      // Changes in it are looked for as in a folder over the limit; one that
      // is gone meanwhile is dropped by its parent's notice.
      unwatched_[folder] = stampsOf(path);
      return false;
  }
  return false;
}

void IndexKeeper::release(FolderId folder) {
  unwatched_.erase(folder);
  repositories_.erase(folder);
  if (folder >= watchOf_.size() || watchOf_[folder] == 0) return;
  const WatchId id = std::exchange(watchOf_[folder], 0);
  const auto found = roles_.find(id);
  if (found == roles_.end()) return;
  std::vector<FolderId>& folders = found->second.folders;
  folders.erase(std::remove(folders.begin(), folders.end(), folder), folders.end());
  if (folders.empty() && found->second.parentOfRoots.empty()) {
    watcher_.unwatch(id);
    roles_.erase(found);
  }
}

void IndexKeeper::fallBack(std::string_view why) {
  fellBack_ = true;
  options_.log(logLine(kIndexFellBack, {std::string(why) + "; folders left unwatched are checked "
                                                           "each time the window is shown"}));
}

IndexKeeper::Stamps IndexKeeper::stampsOf(const std::string& path) const {
  Stamps stamps;
  stamps.folder = changeTimeOf(path).value_or(-1);
  for (const std::string_view name : kRuleNames) {
    // A sum changes when any one of its parts changes or goes.
    stamps.rules += changeTimeOf(childPath(path, name)).value_or(0);
  }
  return stamps;
}

std::size_t IndexKeeper::rootOf(FolderId folder) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].folder == folder) return i;
  }
  return roots_.size();
}

}  // namespace lintrove
