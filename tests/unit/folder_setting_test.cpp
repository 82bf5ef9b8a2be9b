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

#include "core/log.h"

namespace fs = std::filesystem;

namespace lintrove {
namespace {

// A private folder per test, with the umask restored afterwards.
class FolderSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "folder-setting-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    file_ = folder_ / "dir.txt";
    savedMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(savedMask_);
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
  mode_t savedMask_ = 0;
};

TEST_F(FolderSettingTest, SavedTextLoadsBackByteForByteLessOneLineEnd) {
  const struct {
    std::string saved;
    std::string loaded;
  } cases[] = {
      {"/home/u/My Documents", "/home/u/My Documents"},
      {"  padded  ", "  padded  "},
      // As `echo PATH > dir.txt` or an editor leaves it.
      {"/with/line end\n", "/with/line end"},
      {"crlf\r\n", "crlf"},
      {"two\n\n", "two\n"},
      {"/Ünïcødé/日本語/🙂", "/Ünïcødé/日本語/🙂"},
      {"#%?&*", "#%?&*"},
      {"", ""},
  };
  for (const auto& [saved, loaded] : cases) {
    ASSERT_EQ(saveFolderSetting(file_.string(), saved), std::nullopt) << saved;
    EXPECT_EQ(readRaw(file_), saved);
    EXPECT_EQ(loadFolderSetting(file_.string()), loaded);
  }
  // Every write replaced the one file; no temporary file is left beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{"dir.txt"});
}

TEST_F(FolderSettingTest, LongerOldContentIsFullyReplaced) {
  ASSERT_EQ(saveFolderSetting(file_.string(), std::string(60000, 'x')), std::nullopt);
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

TEST_F(FolderSettingTest, NewFileIsPrivateAndExistingKeepsItsMode) {
  ::umask(0);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/a"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0600u);

  fs::remove(file_);
  ::umask(077);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/a"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0600u);

  ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
  ASSERT_EQ(saveFolderSetting(file_.string(), "/b"), std::nullopt);
  EXPECT_EQ(modeOf(file_), 0640u);
}

TEST_F(FolderSettingTest, MissingFoldersAreMadePrivate) {
  const fs::path nested = folder_ / "config" / "lintrove" / "dir.txt";
  ASSERT_EQ(saveFolderSetting(nested.string(), "/a"), std::nullopt);
  EXPECT_EQ(loadFolderSetting(nested.string()), "/a");
  EXPECT_EQ(modeOf(folder_ / "config"), 0700u);
  EXPECT_EQ(modeOf(folder_ / "config" / "lintrove"), 0700u);
  EXPECT_EQ(modeOf(nested), 0600u);
}

TEST_F(FolderSettingTest, NothingLargerThanTheLimitIsLoadedOrSaved) {
  const std::string limit(kFolderSettingMaxBytes, 'x');
  ASSERT_EQ(saveFolderSetting(file_.string(), limit), std::nullopt);
  EXPECT_EQ(loadFolderSetting(file_.string()), limit);

  const auto refused = saveFolderSetting(file_.string(), limit + "x");
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("65537 bytes"), std::string::npos) << *refused;
  EXPECT_EQ(readRaw(file_), limit);

  // Written by someone else: ignored, with a line in the debug log.
  const fs::path log = folder_ / "debug.log";
  setDebugLogFile(log.string());
  std::ofstream(file_, std::ios::binary) << limit << "x";
  EXPECT_EQ(loadFolderSetting(file_.string()), "");
  EXPECT_NE(readRaw(log).find(" folder setting ignored: \"" + file_.string() + "\" is 65537 bytes"),
            std::string::npos)
      << readRaw(log);
}

// An older version kept the setting in the temporary folder: without a
// setting of its own, a file there that only this user could have written is
// taken over, and left as it is.
TEST_F(FolderSettingTest, LegacySettingIsTakenOverOnceWhenTrusted) {
  const fs::path legacy = folder_ / "tmp" / "dir.txt";
  const fs::path current = folder_ / "config" / "dir.txt";
  fs::create_directories(legacy.parent_path());
  const auto plant = [&](const std::string& text, mode_t mode) {
    fs::remove(legacy);
    fs::remove(current);
    std::ofstream(legacy, std::ios::binary) << text;
    ASSERT_EQ(::chmod(legacy.c_str(), mode), 0);
  };

  plant("/home/u/Old Choice", 0644);
  EXPECT_EQ(loadFolderSetting(current.string(), legacy.string()), "/home/u/Old Choice");
  EXPECT_EQ(readRaw(current), "/home/u/Old Choice");
  EXPECT_EQ(readRaw(legacy), "/home/u/Old Choice");
  EXPECT_EQ(modeOf(legacy), 0644u);

  // A setting of its own, even the empty one, wins from then on.
  ASSERT_EQ(saveFolderSetting(current.string(), ""), std::nullopt);
  EXPECT_EQ(loadFolderSetting(current.string(), legacy.string()), "");

  plant("/writable/by/the/group", 0664);
  EXPECT_EQ(loadFolderSetting(current.string(), legacy.string()), "");
  EXPECT_FALSE(fs::exists(current));

  if (::geteuid() == 0) {  // only root can give a file away
    plant("/someone/else", 0644);
    ASSERT_EQ(::chown(legacy.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(loadFolderSetting(current.string(), legacy.string()), "");
    EXPECT_FALSE(fs::exists(current));
  }

  fs::remove(legacy);
  std::ofstream(folder_ / "target") << "/through/a/link";
  fs::create_symlink(folder_ / "target", legacy);
  EXPECT_EQ(loadFolderSetting(current.string(), legacy.string()), "");
}

TEST_F(FolderSettingTest, UnwritableLocationGivesErrorText) {
  // Root may write anywhere, so the folder is below a plain file.
  std::ofstream(folder_ / "plain-file") << "x";
  const fs::path targets[] = {folder_ / "plain-file" / "dir.txt",
                              folder_ / "plain-file" / "below" / "dir.txt"};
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
  const std::string first(kFolderSettingMaxBytes, 'a');
  const std::string second(40000, 'b');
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
