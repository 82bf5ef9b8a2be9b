#include "core/query_match.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/text_fold.h"

namespace lintrove {
namespace {

// A small stand-in for the system's database: types by extension, and the
// kinds-of relation for the types below.
ContentTypes fakeTypes() {
  static const std::map<std::string, std::string, std::less<>> byName = {
      {"x.pdf", "application/pdf"},
      {"x.odt", "application/vnd.oasis.opendocument.text"},
      {"x.png", "image/png"},
      {"x.ogg", "audio/ogg"},
      {"x.mkv", "video/x-matroska"},
      {"x.zip", "application/zip"},
      {"x.jar", "application/x-java-archive"},
      {"x.gz", "application/x-compressed-tar"},
      {"x.py", "text/x-python"},
      {"x.txt", "text/plain"},
      {"Makefile", "text/x-makefile"},
  };
  static const std::map<std::string, std::string, std::less<>> parents = {
      {"application/vnd.oasis.opendocument.text", "application/zip"},
      {"application/x-java-archive", "application/zip"},
      {"application/x-compressed-tar", "application/gzip"},
      {"text/x-python", "text/plain"},
      {"text/x-makefile", "text/plain"},
  };
  ContentTypes types;
  types.ofName = [](std::string_view name) {
    const auto found = byName.find(name);
    return found == byName.end() ? std::string() : found->second;
  };
  types.isA = [](std::string_view type, std::string_view parent) {
    for (std::string at(type);;) {
      if (at == parent) return true;
      const auto up = parents.find(at);
      if (up == parents.end()) return false;
      at = up->second;
    }
  };
  return types;
}

TEST(FileKinds, ClassesOfContentTypes) {
  const ContentTypes types = fakeTypes();
  KindsByName kinds(types);
  const std::pair<std::string, std::optional<FileKind>> cases[] = {
      {"a.pdf", FileKind::Document},   {"a.odt", FileKind::Document},  // a zip too
      {"a.txt", FileKind::Document},   {"Photo.png", FileKind::Image}, {"a.ogg", FileKind::Audio},
      {"a.mkv", FileKind::Video},      {"a.zip", FileKind::Archive},   {"a.jar", FileKind::Archive},
      {"a.tar.gz", FileKind::Archive}, {"script.py", FileKind::Code},  {"Makefile", FileKind::Code},
      {"a.unknown", std::nullopt},     {".pdf", std::nullopt},         {"trailing.", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(kinds.kindOf(name), kind) << name;
}

struct File {
  std::string folder;
  std::string name;
  bool isFolder = false;
};

bool matches(std::string_view typed, const File& file) {
  static const ContentTypes types = fakeTypes();
  const Query query = parseQuery(typed);
  QueryMatch match(query, types, FilterClock{});
  const std::string foldedName = folded(file.name);
  return match.nameHoldsWords(foldedName) &&
         match.passesPathFilters(file.name, foldedName, folded(file.folder), file.isFolder);
}

TEST(QueryMatch, WordsPathsExclusionsAndFilters) {
  const File report{"/home/u/Documents/Work", "Report-Budget-2024.ODS"};
  const File cafe{"/home/u/Downloads", "Caf\xc3\xa9 R\xc3\xa9sum\xc3\xa9.pdf"};
  const File folder{"/home/u/Documents", "Budget", true};
  struct Case {
    std::string query;
    const File& file;
    bool match;
  };
  const Case cases[] = {
      {"budget report", report, true},
      {"report budget", report, true},
      {"\"budget report\"", report, false},
      {"\"report-budget\"", report, true},
      {"budget -2024", report, false},
      {"budget -draft", report, true},
      {"work/report", report, true},  // across the folder and the name
      {"documents/work/", report, true},
      {"downloads/ report", report, false},
      {"budget -work/", report, false},  // an excluded path word
      {"ext:ods", report, true},
      {"ext:pdf,ods budget", report, true},
      {"ext:pdf", report, false},
      {"in:work", report, true},
      {"in:documents in:downloads", report, false},
      {"in:report", report, false},  // the name is no folder
      {"cafe resume", cafe, true},
      {"CAF\xc3\x89", cafe, true},
      {"type:document cafe", cafe, true},
      {"type:image cafe", cafe, false},
      {"type:image,document", cafe, true},
      {"budget", folder, false},  // folders only for type:folder
      {"type:folder budget", folder, true},
      {"type:folder budget", report, false},
      {"type:folder,document", cafe, true},
      {"-", report, true},  // a lone "-" is a word
      {"a.b", File{"/x", "axb"}, false},
      {"*.pdf", cafe, false},
      {"*.pdf", File{"/x", "all *.pdf files"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(c.query, c.file), c.match) << c.query << " | " << c.file.name;
  }
}

TEST(QueryMatch, SizeAndModified) {
  const Query query = parseQuery("size:>1K size:<=2K modified:week");
  const ContentTypes types = fakeTypes();
  const FilterClock clock{1'000'000'000, 999'990'000};
  const QueryMatch match(query, types, clock);
  EXPECT_TRUE(match.needsFacts());
  constexpr std::int64_t kDay = 86400;
  EXPECT_TRUE(match.passesFacts({clock.now - kDay, 2048}));
  EXPECT_FALSE(match.passesFacts({clock.now - kDay, 1024}));
  EXPECT_FALSE(match.passesFacts({clock.now - kDay, 2049}));
  EXPECT_FALSE(match.passesFacts({clock.now - 8 * kDay, 1500}));

  const Query today = parseQuery("modified:today");
  const QueryMatch todayMatch(today, types, clock);
  EXPECT_TRUE(todayMatch.passesFacts({clock.startOfToday, 0}));
  EXPECT_FALSE(todayMatch.passesFacts({clock.startOfToday - 1, 0}));
}

}  // namespace
}  // namespace lintrove
