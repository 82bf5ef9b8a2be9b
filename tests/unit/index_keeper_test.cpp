#include "core/index_keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/log_format.h"
#include "core/log_lines.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Watches by path and hands out the changes a test queues. Only the keeper's
// thread calls it, as in the index.
class FakeWatcher final : public FolderWatcher {
 public:
  std::string_view mechanism() const override { return "fake"; }
  std::size_t systemLimit() const override { return 1000; }

  WatchOutcome watch(const std::string& path, bool) override {
    if (!fs::is_directory(path)) return {WatchOutcome::Status::Failed};
    const auto known = ids_.find(path);
    if (known != ids_.end()) return {WatchOutcome::Status::Watching, known->second};
    ids_[path] = nextId_;
    return {WatchOutcome::Status::Watching, nextId_++};
  }
  void unwatch(WatchId folder) override {
    std::erase_if(ids_, [&](const auto& entry) { return entry.second == folder; });
  }
  void unwatchAll() override { ids_.clear(); }
  std::vector<FolderChange> wait(std::optional<std::chrono::milliseconds>) override {
    return std::exchange(queued_, {});
  }
  void wake() override {}

  std::set<std::string> watched() const {
    std::set<std::string> paths;
    for (const auto& [path, id] : ids_) paths.insert(path);
    return paths;
  }
  // A change as the system would report it in the watched folder at `path`.
  FolderChange change(FolderChange::Kind kind, const std::string& path,
                      std::string name = {}) const {
    return {kind, ids_.at(path), std::move(name), false};
  }

 private:
  std::map<std::string, WatchId> ids_;
  WatchId nextId_ = 1;
  std::vector<FolderChange> queued_;
};

// Lists a tree on disk the way the search tool does, by a rule small enough
// to see at a glance: hidden entries and node_modules are passed over, and
// so are the names a folder's ".ignore" lists, in it and below. It keeps the
// folders each run was asked for, and can hold a run until it is stopped.
class ScriptedListing {
 public:
  ChildRun operator()(const std::string&, const std::vector<std::string>& arguments,
                      std::stop_token stop) {
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    const bool wholeTree =
        std::find(arguments.begin(), arguments.end(), "--max-depth") == arguments.end();
    const std::vector<std::string> folders(dashes + 1, arguments.end());
    {
      std::unique_lock lock(mutex_);
      runs_.push_back({wholeTree, folders});
      if (holding_) {
        started_ = true;
        changed_.notify_all();
        std::condition_variable_any().wait(lock, stop, [] { return false; });
        ChildRun stopped;
        stopped.failure = std::string(kStoppedRun);
        return stopped;
      }
    }
    auto out = std::make_shared<std::string>();
    auto err = std::make_shared<std::string>("DEBUG|globset|x.rs:1: built glob set\n");
    for (const std::string& folder : folders) list(folder, {}, wholeTree, *out, *err);
    ChildRun run;
    run.out = CapturedOutput(*out, out);
    run.err = CapturedOutput(*err, err);
    return run;
  }

  struct Run {
    bool wholeTree;
    std::vector<std::string> folders;
    friend bool operator==(const Run&, const Run&) = default;
  };
  std::vector<Run> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  void hold() { holding_ = true; }
  void waitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }

 private:
  static void list(const std::string& folder, std::set<std::string> ignored, bool wholeTree,
                   std::string& out, std::string& err) {
    std::ifstream rules(folder + "/.ignore");
    for (std::string name; std::getline(rules, name);) ignored.insert(name);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename();
      const std::string path = folder + "/" + name;
      if (name.starts_with('.') || name == "node_modules" || ignored.contains(name)) {
        err += "DEBUG|ignore::walk|walk.rs:1: ignoring " + path + ": Ignore(Rule)\n";
      } else if (entry.is_directory()) {
        if (wholeTree) list(path, ignored, true, out, err);
      } else {
        out += path + '\0';
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Run> runs_;
  bool holding_ = false;
  bool started_ = false;
};

class IndexKeeperTest : public ::testing::Test {
 protected:
  IndexKeeperTest() {
    for (const char* file :
         {"docs/a.txt", "docs/sub/b.txt", "docs/sub/deep/c.txt", "docs/.hidden/h.txt",
          "docs/app/node_modules/m.js", "docs/skip/s.txt", "downloads/d.txt"}) {
      scratch_.write(file, "x");
    }
    scratch_.write("docs/.ignore", "skip\n");
  }

  IndexKeeper& keeper(std::size_t watchLimit = 0) {
    if (!keeper_) {
      IndexKeeperOptions options;
      options.toolPath = "rg";
      options.runChild = [this](const std::string& program,
                                const std::vector<std::string>& arguments, std::stop_token stop) {
        return listing_(program, arguments, stop);
      };
      options.log = [this](std::string_view line) { log_.emplace_back(line); };
      options.watchLimit = watchLimit;
      keeper_.emplace(watcher_, options, table_, tableLock_);
    }
    return *keeper_;
  }

  std::string at(std::string_view relative) const { return scratch_ / relative; }

  // What the table lists, as paths below the scratch folder.
  std::set<std::string> listed() const {
    std::string all;
    table_.appendAll(all);
    std::set<std::string> paths;
    const std::string top = scratch_.path().string() + "/";
    for (std::size_t start = 0, end; start < all.size(); start = end + 1) {
      end = all.find('\0', start);
      paths.insert(all.substr(start + top.size(), end - start - top.size()));
    }
    return paths;
  }

  // Follows the roots and carries out the work that leaves, as the index does.
  void follow(const std::vector<std::string>& roots) {
    keeper().rebuild(roots, {});
    while (keeper().hasWork()) keeper().work();
  }

  // Carries out the changes as the index does once notices arrive.
  void deliver(std::vector<FolderChange> changes) {
    keeper().note(changes);
    while (keeper().hasWork()) keeper().work();
  }

  bool logged(std::string_view line) const {
    return std::find(log_.begin(), log_.end(), line) != log_.end();
  }

  ScratchDir scratch_;
  FakeWatcher watcher_;
  ScriptedListing listing_;
  NameTable table_;
  std::shared_mutex tableLock_;
  std::vector<std::string> log_;
  std::optional<IndexKeeper> keeper_;
};

TEST_F(IndexKeeperTest, HoldsWhatTheToolListsAndWatchesEveryFolderItEnters) {
  keeper().rebuild({at("docs"), at("downloads")}, {});
  EXPECT_EQ(listed(), (std::set<std::string>{"docs/a.txt", "docs/sub/b.txt", "docs/sub/deep/c.txt",
                                             "downloads/d.txt"}));
  EXPECT_EQ(watcher_.watched(),
            (std::set<std::string>{scratch_.path().string(), at("docs"), at("docs/sub"),
                                   at("docs/sub/deep"), at("docs/app"), at("downloads")}));
  EXPECT_TRUE(keeper().followsEveryRoot());
}

TEST_F(IndexKeeperTest, DroppedNoticesListEveryRootAgain) {
  keeper().rebuild({at("docs"), at("downloads")}, {});
  scratch_.write("docs/sub/unnoticed.txt", "x");
  const std::size_t runsBefore = listing_.runs().size();

  deliver({{FolderChange::Kind::Overflow, 0, {}, false}});
  EXPECT_TRUE(logged(logLine(kIndexRelistedAll, {"the system dropped notices of change"})));
  const auto runs = listing_.runs();
  EXPECT_EQ(runs.at(runsBefore), (ScriptedListing::Run{true, {at("docs"), at("downloads")}}));
  EXPECT_TRUE(listed().contains("docs/sub/unnoticed.txt"));
  EXPECT_TRUE(keeper().followsEveryRoot());
}

TEST_F(IndexKeeperTest, AChangedRuleFileListsOnlyItsFolderAgain) {
  keeper().rebuild({at("docs"), at("downloads")}, {});
  const std::size_t runsBefore = listing_.runs().size();
  scratch_.write("docs/sub/.ignore", "deep\n");

  deliver({watcher_.change(FolderChange::Kind::Entry, at("docs/sub"), ".ignore")});
  EXPECT_EQ(listing_.runs().at(runsBefore), (ScriptedListing::Run{true, {at("docs/sub")}}));
  EXPECT_EQ(listed(), (std::set<std::string>{"docs/a.txt", "docs/sub/b.txt", "downloads/d.txt"}));
  EXPECT_FALSE(watcher_.watched().contains(at("docs/sub/deep")));

  fs::remove(at("docs/sub/.ignore"));
  deliver({watcher_.change(FolderChange::Kind::Entry, at("docs/sub"), ".ignore")});
  EXPECT_TRUE(listed().contains("docs/sub/deep/c.txt"));
  EXPECT_TRUE(watcher_.watched().contains(at("docs/sub/deep")));
}

// Over the watch limit, folders are checked when the window shows instead.
TEST_F(IndexKeeperTest, FoldersOverTheWatchLimitAreCheckedInstead) {
  keeper(/*watchLimit=*/4).rebuild({at("docs"), at("downloads")}, {});
  EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [](const std::string& line) {
    return line.starts_with(logLine(kIndexFellBack, {"watch limit of 3 folders reached"}));
  }));
  EXPECT_GT(keeper().unwatchedFolders(), 0u);

  // A file made in each folder left unwatched, once its change time has moved
  // on from the one the keeper saw.
  std::vector<std::string> unwatched;
  for (const char* folder : {"docs", "docs/sub", "docs/sub/deep", "docs/app", "downloads"}) {
    if (!watcher_.watched().contains(at(folder))) unwatched.push_back(folder);
  }
  ASSERT_EQ(unwatched.size(), keeper().unwatchedFolders());
  for (const std::string& folder : unwatched) {
    struct stat seen {};
    ::stat(at(folder).c_str(), &seen);
    for (int i = 0;; ++i) {
      scratch_.write(folder + "/new" + std::to_string(i) + ".txt", "x");
      struct stat now {};
      ::stat(at(folder).c_str(), &now);
      if (now.st_ctim.tv_sec != seen.st_ctim.tv_sec ||
          now.st_ctim.tv_nsec != seen.st_ctim.tv_nsec) {
        break;
      }
    }
  }
  keeper().checkUnwatched();
  while (keeper().hasWork()) keeper().work();
  for (const std::string& folder : unwatched) {
    EXPECT_TRUE(listed().contains(folder + "/new0.txt")) << folder;
  }
}

TEST_F(IndexKeeperTest, ARootDeletedAndMadeAgainIsListedAgain) {
  keeper().rebuild({at("docs"), at("downloads")}, {});
  fs::remove_all(at("downloads"));
  deliver({watcher_.change(FolderChange::Kind::FolderGone, at("downloads"))});
  EXPECT_TRUE(logged(logLine(kIndexRelisted, {quote(at("downloads")), "it was moved or deleted"})));
  EXPECT_FALSE(listed().contains("downloads/d.txt"));
  EXPECT_TRUE(keeper().followsEveryRoot());

  scratch_.write("downloads/again/e.txt", "x");
  deliver({watcher_.change(FolderChange::Kind::Entry, scratch_.path().string(), "downloads")});
  EXPECT_TRUE(listed().contains("downloads/again/e.txt"));
  EXPECT_TRUE(watcher_.watched().contains(at("downloads/again")));
}

TEST_F(IndexKeeperTest, RootsFollowedStillAreNotListedAgain) {
  follow({at("docs"), at("downloads")});
  const std::size_t runsBefore = listing_.runs().size();

  follow({at("docs")});
  EXPECT_EQ(listing_.runs().size(), runsBefore);
  EXPECT_FALSE(listed().contains("downloads/d.txt"));
  EXPECT_FALSE(watcher_.watched().contains(at("downloads")));
  EXPECT_TRUE(listed().contains("docs/sub/b.txt"));

  follow({at("downloads"), at("docs")});
  EXPECT_EQ(listing_.runs().at(runsBefore), (ScriptedListing::Run{true, {at("downloads")}}));
  EXPECT_TRUE(listed().contains("downloads/d.txt"));
  EXPECT_TRUE(keeper().followsEveryRoot());
  // The root's notices reach it at its new place in the list.
  fs::remove_all(at("downloads"));
  deliver({watcher_.change(FolderChange::Kind::FolderGone, at("downloads"))});
  EXPECT_TRUE(logged(logLine(kIndexRelisted, {quote(at("downloads")), "it was moved or deleted"})));
  EXPECT_FALSE(listed().contains("downloads/d.txt"));
}

// A folder change or the end of the app does not wait for a long listing, and
// the roots listed whole before it stay.
TEST_F(IndexKeeperTest, AStoppedListingEndsAtOnceAndKeepsWhatWasWhole) {
  follow({at("docs")});
  const std::size_t runsBefore = listing_.runs().size();
  listing_.hold();
  std::stop_source stop;
  std::thread stopper([&] {
    listing_.waitUntilHeld();
    stop.request_stop();
  });
  keeper().rebuild({at("docs"), at("downloads")}, {}, stop.get_token());
  stopper.join();
  EXPECT_FALSE(keeper().followsEveryRoot());
  listing_.release();

  follow({at("docs")});
  EXPECT_EQ(listing_.runs().size(), runsBefore + 1);  // the stopped one only
  EXPECT_TRUE(keeper().followsEveryRoot());
  EXPECT_EQ(listed(),
            (std::set<std::string>{"docs/a.txt", "docs/sub/b.txt", "docs/sub/deep/c.txt"}));
  EXPECT_FALSE(watcher_.watched().contains(at("downloads")));

  follow({at("docs"), at("downloads")});
  EXPECT_TRUE(listed().contains("downloads/d.txt"));
  EXPECT_TRUE(keeper().followsEveryRoot());
}

}  // namespace
}  // namespace lintrove
