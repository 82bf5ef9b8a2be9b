#pragma once
// The search tool's own file listing, read for the name index: the files it
// lists, and the entries its ignore rules made it pass over (hidden entries,
// ignore files, the rules of tool_rules.h), which it names in its debug output.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lintrove {

enum class ListingDepth { WholeTree, DirectEntries };

// The arguments that list `folders` by the same rules as the search's
// file-name pass, and the scope's (scopeToolArguments in search_scope.h),
// NUL after each path, with the passed-over entries named.
std::vector<std::string> treeListingArguments(ListingDepth depth,
                                              const std::vector<std::string>& folders,
                                              const std::vector<std::string>& scopeArguments);

// The paths of a listing's standard output, in order.
std::vector<std::string_view> listedFiles(std::string_view output);

// The paths the tool passed over, as its debug output prints them: a path
// that is not valid UTF-8 appears as lossyUtf8 makes it, and one holding a
// line feed runs over two lines. std::nullopt when the output holds no debug
// record ("LEVEL|source|..."), as from a tool that words it otherwise: a
// listing of every rule always logs some.
std::optional<std::unordered_set<std::string>> passedOverEntries(std::string_view debugOutput);

// The text as the tool prints a path: each maximal ill-formed stretch of
// UTF-8 becomes one U+FFFD.
std::string lossyUtf8(std::string_view text);

}  // namespace lintrove
