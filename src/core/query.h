#pragma once
// What the user typed, taken apart: the words every hit must hold, the words
// none may hold, the content patterns and the filters. A plain value: the
// name table, the content pass and any index read it as they need.
//
// The syntax, all of it:
// - Words are separated by white space; every word must appear, in any order.
//   A word holding "/" is matched against the whole path, any other against
//   the file's name. Every character of a word is literal.
// - "two words" in double quotes is one word with its space; an opening quote
//   without its closing one runs to the end.
// - -word excludes the files whose name (or, holding "/", path) holds "word";
//   a lone "-", and a "-" that opens a quoted word, are literal.
// - ext:pdf,odt (the name's extension is one of them), in:WORD (a folder of
//   the path holds it), type:CLASS[,CLASS] (document, image, audio, video,
//   archive, code, folder), modified:today|week|month|year, size:>10M
//   (>, <, >=, <=, =, none meaning at least; K, M, G count by 1024).
// - re:PATTERN: a regular expression looked for in the files' text.
// - key:"a value with spaces" quotes a filter's value. A key this list does
//   not know, or a value its key does not take, is a plain word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lintrove {

enum class FileKind { Document, Image, Audio, Video, Archive, Code, Folder };

enum class SizeComparison { AtLeast, AtMost, Greater, Less, Equal };

struct SizeFilter {
  SizeComparison comparison = SizeComparison::AtLeast;
  std::uint64_t bytes = 0;

  friend bool operator==(const SizeFilter&, const SizeFilter&) = default;
};

// Ordered from the narrowest to the widest.
enum class ModifiedWithin { Today, Week, Month, Year };

struct QueryWord {
  std::string text;        // as typed, without its quotes or its "-"
  std::string folded;      // text folded (core/text_fold.h) for names and paths
  bool wholePath = false;  // holds "/": matched against the whole path

  friend bool operator==(const QueryWord&, const QueryWord&) = default;
};

struct Query {
  std::vector<QueryWord> words;
  std::vector<QueryWord> excluded;
  std::vector<std::string> contentPatterns;  // re:PATTERN, as typed
  std::vector<std::string> extensions;       // folded, without the dot; any one of them
  std::vector<std::string> folderWords;      // in:WORD, folded; every one
  std::vector<FileKind> kinds;               // any one of them
  std::optional<ModifiedWithin> modified;    // the narrowest one given
  std::vector<SizeFilter> sizes;             // every one

  // Nothing to look for: a blank query.
  bool empty() const;
  // The words looked for in the files' text: every word but the path words.
  std::vector<std::string> contentWords() const;
  // Whether a file's name can make it a hit: a content pattern can only be
  // told by the text.
  bool matchesNames() const { return contentPatterns.empty(); }
  // Whether a content pass is needed.
  bool searchesContent() const { return !contentPatterns.empty() || !contentWords().empty(); }
  // Filters that need more than the path: size and modification time.
  bool needsFileFacts() const { return modified.has_value() || !sizes.empty(); }

  friend bool operator==(const Query&, const Query&) = default;
};

Query parseQuery(std::string_view text);

// The syntax above as `lintrove --help` lists it.
inline constexpr std::string_view kQuerySyntaxHelp =
    "Search syntax:\n"
    "  budget report    every word in the file's name, in any order, or in its text\n"
    "  \"two words\"      one word with its space\n"
    "  -draft           leaves out the files whose name holds \"draft\"\n"
    "  docs/2024        a word with \"/\" is matched against the whole path\n"
    "  ext:pdf,odt      the name's extension is one of these\n"
    "  in:work          a folder of the path holds \"work\"\n"
    "  type:image       document, image, audio, video, archive, code or folder\n"
    "  modified:week    today, week, month or year (the last 7, 30 or 365 days)\n"
    "  size:>10M        >, <, >=, <= or = a size (K, M, G count by 1024)\n"
    "  re:PATTERN       a regular expression in the files' text\n"
    "Names match without regard to case or accents (\"cafe\" finds \"Caf\u00e9\"); text\n"
    "matches literally, without regard to case. A key this list does not know is text.";

}  // namespace lintrove
