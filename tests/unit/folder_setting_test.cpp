#include "core/folder_setting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace lintrove {
namespace {

// A private folder per test, with TMPDIR and the umask restored afterwards.
class FolderSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr) savedTmpdir_ = tmpdir;
    std::string pattern = (fs::temp_directory_path() / "folder-setting-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ / "dir.txt";
    savedMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(savedMask_);
    if (savedTmpdir_) {
      ::setenv("TMPDIR", savedTmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    fs::remove_all(folder_);
  }

  static std::string readRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  fs::path folder_;
  fs::path file_;

 private:
  std::optional<std::string> savedTmpdir_;
  mode_t savedMask_ = 0;
};

TEST_F(FolderSettingTest, PathComesFromTmpdirJoinedAndCleaned) {
  struct Case {
    const char* tmpdir;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "/tmp/dir.txt"},           {"", "/tmp/dir.txt"},
      {"/var/tmp", "/var/tmp/dir.txt"},    {"/var/tmp/", "/var/tmp/dir.txt"},
      {"//a///b/./c/../", "/a/b/dir.txt"}, {"/..", "/dir.txt"},
      {"rel/./x/..", "rel/dir.txt"},
  };
  for (const auto& c : cases) {
    if (c.tmpdir == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", c.tmpdir, 1);
    }
    EXPECT_EQ(folderSettingPath(), c.expected) << "TMPDIR=" << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST_F(FolderSettingTest, SavedTextLoadsBackByteForByte) {
  const std::string texts[] = {
      "/home/u/My Documents",
      "  padded  ",
      "/with/line end\n",
      "crlf\r\n",
      "/Ünïcødé/日本語/🙂",
      "#%?&*",
      "",
  };
  for (const auto& text : texts) {
    ASSERT_EQ(saveFolderSetting(file_.string(), text), std::nullopt) << text;
    EXPECT_EQ(readRaw(file_), text);
    EXPECT_EQ(loadFolderSetting(file_.string()), text);
  }
  // Every write replaced the one file; no temporary file is left beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{"dir.txt"});
}

TEST_F(FolderSettingTest, LongerOldContentIsFullyReplaced) {
  ASSERT_EQ(saveFolderSetting(file_.string(), std::string(100000, 'x')), std::nullopt);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/short"), std::nullopt);
  EXPECT_EQ(loadFolderSetting(file_.string()), "/short");
}

TEST_F(FolderSettingTest, MissingOrUnusableFileLoadsAsEmpty) {
  EXPECT_EQ(loadFolderSetting(file_.string()), "");
  fs::create_directory(file_);
  EXPECT_EQ(loadFolderSetting(file_.string()), "");
  fs::remove(file_);
  // A FIFO planted under the name must not stall the read.
  ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);
  EXPECT_EQ(loadFolderSetting(file_.string()), "");
}

TEST_F(FolderSettingTest, NewFileIsWorldReadableAndExistingKeepsItsMode) {
  ::umask(0);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/a"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0644u);

  fs::remove(file_);
  ::umask(027);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/a"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0640u);

  ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/b"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0600u);
}

TEST_F(FolderSettingTest, UnwritableLocationGivesErrorText) {
  // Root may write anywhere, so the folder is missing or not a folder at all.
  std::ofstream(folder_ / "plain-file") << "x";
  const fs::path targets[] = {folder_ / "missing" / "dir.txt", folder_ / "plain-file" / "dir.txt"};
  for (const auto& target : targets) {
    const auto error = saveFolderSetting(target.string(), "/x");
    ASSERT_TRUE(error.has_value()) << target;
    EXPECT_NE(error->find(target.string()), std::string::npos) << *error;
    EXPECT_EQ(loadFolderSetting(target.string()), "");
  }
}

TEST_F(FolderSettingTest, PlantedLinkIsReplacedNotFollowed) {
  const fs::path victim = folder_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, file_);

  EXPECT_EQ(loadFolderSetting(file_.string()), "");
  ASSERT_EQ(saveFolderSetting(file_.string(), "/chosen"), std::nullopt);

  EXPECT_EQ(readRaw(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(file_));
  EXPECT_EQ(loadFolderSetting(file_.string()), "/chosen");
}

TEST_F(FolderSettingTest, DanglingLinkDoesNotCreateItsTarget) {
  const fs::path target = folder_ / "elsewhere";
  fs::create_symlink(target, file_);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/chosen"), std::nullopt);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_EQ(readRaw(file_), "/chosen");
}

TEST_F(FolderSettingTest, ConcurrentReaderNeverSeesAPartialFile) {
  const std::string first(200000, 'a');
  const std::string second(150000, 'b');
  ASSERT_EQ(saveFolderSetting(file_.string(), first), std::nullopt);
  std::atomic<bool> writing{true};
  std::atomic<int> partialReads{0};
  std::thread reader([&] {
    while (writing) {
      const std::string seen = loadFolderSetting(file_.string());
      if (seen != first && seen != second) ++partialReads;
    }
  });
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(saveFolderSetting(file_.string(), round % 2 ? first : second), std::nullopt);
  }
  writing = false;
  reader.join();
  EXPECT_EQ(partialReads, 0);
}

}  // namespace
}  // namespace lintrove
