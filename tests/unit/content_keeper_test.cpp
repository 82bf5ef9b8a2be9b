#include "core/content_keeper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/folder_watch.h"
#include "scratch_dir.h"

namespace lintrove {
namespace {

using namespace std::chrono_literals;
using testing::readWholeFile;
using testing::ScratchDir;

// The log lines of one test, waited on by their start.
class LogLines {
 public:
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      added_.notify_all();
    };
  }
  bool waitFor(std::string_view start, std::size_t count = 1) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, 30s, [&] {
      return std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
               return line.starts_with(start);
             }) >= static_cast<std::ptrdiff_t>(count);
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
};

class ContentKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("docs/a.txt", "alpha config\n");
    tree.write("docs/b.txt", "beta\n");
    scope.folders = {tree / "docs"};
    NameIndexOptions options;
    options.toolPath = LINTROVE_RG_PATH;
    options.runChild = runChild;
    options.log = [](std::string_view) {};
    std::string whyNotFanotify;
    names = std::make_unique<NameIndex>(makeFolderWatcher(WatchMechanism::Inotify, whyNotFanotify),
                                        options);
    names->follow(scope);
  }

  void start(ContentLimits limits = {}) {
    ContentKeeperOptions options;
    options.folder = cache / "lintrove";
    options.limits = limits;
    options.log = log.sink();
    keeper = std::make_unique<ContentKeeper>(*names, options);
    keeper->follow(scope);
  }

  // The candidates once the index can give them, sorted, named then walked.
  std::vector<std::string> candidates(std::string_view literal) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto found = keeper->candidates(literalTrigrams(literal), scope, 100, 2s);
      if (auto* candidates = std::get_if<ContentCandidates>(&found)) {
        std::vector<std::string> all = candidates->named;
        for (const std::string& walked : candidates->walked) all.push_back("walked " + walked);
        std::sort(all.begin(), all.end());
        return all;
      }
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no candidates for " << literal;
    return {};
  }

  // Waits until the candidates are `expected`, which they become once the
  // keeper has read the changed files again.
  bool becomes(std::string_view literal, const std::vector<std::string>& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (candidates(literal) != expected) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  ScratchDir tree;
  ScratchDir cache;
  LogLines log;
  SearchScope scope;
  std::unique_ptr<NameIndex> names;
  std::unique_ptr<ContentKeeper> keeper;
};

TEST_F(ContentKeeperTest, AChangedFileIsACandidateAtOnceAndIndexedSoon) {
  start();
  ASSERT_TRUE(log.waitFor("content index built: 2 files"));
  EXPECT_EQ(candidates("config"), std::vector<std::string>{tree / "docs/a.txt"});

  // Appended to: a candidate for the very next query, read again soon after.
  std::ofstream(tree / "docs/b.txt", std::ios::app) << "now config too\n";
  const std::vector<std::string> next = candidates("config");
  EXPECT_TRUE(std::find(next.begin(), next.end(), "walked " + tree / "docs/b.txt") != next.end() ||
              std::find(next.begin(), next.end(), tree / "docs/b.txt") != next.end());
  EXPECT_TRUE(becomes("config", {tree / "docs/a.txt", tree / "docs/b.txt"}));

  // Truncated, renamed, deleted, added.
  std::ofstream(tree / "docs/a.txt", std::ios::trunc) << "alpha\n";
  EXPECT_TRUE(becomes("config", {tree / "docs/b.txt"}));
  std::filesystem::rename(tree / "docs/b.txt", tree / "docs/c.txt");
  EXPECT_TRUE(becomes("config", {tree / "docs/c.txt"}));
  std::filesystem::remove(tree / "docs/c.txt");
  tree.write("docs/new/d.txt", "delta config\n");
  EXPECT_TRUE(becomes("config", {tree / "docs/new/d.txt"}));
}

TEST_F(ContentKeeperTest, LoadsItsIndexAfterARestartAndRebuildsADamagedOne) {
  start();
  ASSERT_TRUE(log.waitFor("content index built"));
  keeper.reset();
  tree.write("docs/b.txt", "beta config, written while no one watched\n");

  start();
  ASSERT_TRUE(log.waitFor("content index loaded: 2 files"));
  EXPECT_TRUE(becomes("config", {tree / "docs/a.txt", tree / "docs/b.txt"}));
  keeper.reset();

  const std::string indexPath = cache / "lintrove/content-index";
  std::string bytes = readWholeFile(indexPath);
  bytes[bytes.size() / 2] ^= 1;
  std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << bytes;
  start();
  ASSERT_TRUE(log.waitFor("content index not loaded: its checksum does not match"));
  ASSERT_TRUE(log.waitFor("content index built", 2));
  EXPECT_EQ(candidates("config"),
            (std::vector<std::string>{tree / "docs/a.txt", tree / "docs/b.txt"}));

  if (::geteuid() == 0) {
    keeper.reset();
    ASSERT_EQ(::chown(indexPath.c_str(), 65534, 65534), 0);
    start();
    ASSERT_TRUE(log.waitFor("content index not loaded: it is not private to this user"));
    ASSERT_TRUE(log.waitFor("content index built", 3));
  }
}

TEST_F(ContentKeeperTest, AFileOverTheSizeLimitIsReadByEveryQueryAndSaidInTheLog) {
  tree.write("docs/big.txt", std::string(3 << 20, 'x') + " config\n");
  start({.largestFile = 1 << 20});
  ASSERT_TRUE(log.waitFor("content index bound: 1 files over 1 MiB not indexed"));
  EXPECT_EQ(candidates("beta"),
            (std::vector<std::string>{tree / "docs/b.txt", "walked " + tree / "docs/big.txt"}));

  // Grown past the limit since: the same once it is read again.
  std::ofstream(tree / "docs/b.txt", std::ios::app) << std::string(2 << 20, 'y') << '\n';
  ASSERT_TRUE(log.waitFor("content index bound: 1 files over 1 MiB not indexed", 2));
  EXPECT_EQ(candidates("alpha"),
            (std::vector<std::string>{tree / "docs/a.txt", "walked " + tree / "docs/b.txt",
                                      "walked " + tree / "docs/big.txt"}));
}

TEST_F(ContentKeeperTest, FollowsTheFoldersItIsGiven) {
  tree.write("other/e.txt", "epsilon config\n");
  start();
  ASSERT_TRUE(log.waitFor("content index built"));
  SearchScope other;
  other.folders = {tree / "other"};
  auto elsewhere = keeper->candidates(literalTrigrams("config"), other, 100, 100ms);
  EXPECT_TRUE(std::holds_alternative<std::string>(elsewhere));

  scope.folders = {tree / "other"};
  names->follow(scope);
  keeper->follow(scope);
  ASSERT_TRUE(log.waitFor("content index built", 2));
  EXPECT_EQ(candidates("config"), std::vector<std::string>{tree / "other/e.txt"});
}

}  // namespace
}  // namespace lintrove
