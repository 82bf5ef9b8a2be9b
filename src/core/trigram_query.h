#pragma once
// What the files holding a match of a query must contain, as trigrams of
// folded text (core/case_fold.h), for the search tool's case-insensitive
// match. Whatever cannot be turned into required trigrams safely requires
// nothing: the index may narrow the files, never drop one that matches.
#include <string_view>
#include <vector>

#include "core/trigram.h"

namespace lintrove {

struct TrigramQuery {
  // A file may hold a match when it holds every trigram of one of these sets,
  // each ascending. None: every file may.
  std::vector<std::vector<Trigram>> anyOf;

  bool narrows() const { return !anyOf.empty(); }
};

// For a literal, as the tool's fixed-string mode looks for it.
TrigramQuery literalTrigrams(std::string_view literal);

// For a regular expression in the tool's syntax: the literal runs that every
// match goes through (alternatives at the top level each give their own set).
// Classes, groups, escapes other than of punctuation and optional characters
// end a run; a flag that changes how the rest is read (x, u) or anything not
// understood requires nothing.
TrigramQuery regexTrigrams(std::string_view pattern);

// A file holding a match of both queries.
TrigramQuery bothOf(const TrigramQuery& a, const TrigramQuery& b);
// A file holding a match of either query.
TrigramQuery eitherOf(const TrigramQuery& a, const TrigramQuery& b);

}  // namespace lintrove
