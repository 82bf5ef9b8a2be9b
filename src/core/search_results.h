#pragma once
// The records of one search. Their texts are views: into the search tool's
// captured output where a text appears there as it is, otherwise into an arena
// the list owns. A large answer thus costs no allocation per record.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_run.h"

namespace lintrove {

struct SearchResult {
  std::string_view Path;     // as the search tool printed it
  std::string_view Name;     // last element of Path
  std::string_view Dir;      // Path without its last element, cleaned
  std::string_view Snippet;  // first matching line, trimmed; empty for a file-name hit
};

class SearchResults {
 public:
  SearchResults();
  // Records whose texts are copied in; for answers made up elsewhere.
  SearchResults(std::initializer_list<SearchResult> records);
  SearchResults(SearchResults&&) noexcept;
  SearchResults& operator=(SearchResults&&) noexcept;
  ~SearchResults();

  // Keeps `output` for as long as the list lives, so records may view it.
  void holdOutput(CapturedOutput output);
  // A copy of `text` that lives as long as the list.
  std::string_view keepText(std::string_view text);
  void reserve(std::size_t records) { records_.reserve(records); }
  // The record's texts must be views into held output, kept text or constants.
  void addViews(const SearchResult& record) {
    if (records_.size() == readyRecords_ || records_.data() != readyFor_) prepareAhead();
    records_.push_back(record);
  }
  // Copies the texts in.
  void addCopy(const SearchResult& record);

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const SearchResult& operator[](std::size_t i) const { return records_[i]; }
  const SearchResult& at(std::size_t i) const { return records_.at(i); }
  const SearchResult& front() const { return records_.front(); }
  std::vector<SearchResult>::const_iterator begin() const { return records_.begin(); }
  std::vector<SearchResult>::const_iterator end() const { return records_.end(); }

 private:
  // Asks the system for the pages of the next stretch of reserved room at
  // once: one call instead of a page fault per page while records are added.
  void prepareAhead();

  std::vector<SearchResult> records_;
  const SearchResult* readyFor_ = nullptr;  // the storage whose room is prepared
  std::size_t readyRecords_ = 0;            // records that fit in the prepared room
  std::vector<CapturedOutput> outputs_;
  // Behind a pointer so that moving the list leaves the texts where they are.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
};

// What a search found: how many hits in all, and the first ones in ranked order.
struct SearchAnswer {
  std::size_t count = 0;
  SearchResults records;
  // Why a pass of the tool failed as a whole (see wholePassFailure), the
  // first that did: with no hits, the answer is this failure, not "nothing".
  std::optional<std::string> toolFailure;
  // Why the query could not be searched, in words for the user (a pattern
  // the search tool refuses); nothing is found then.
  std::optional<std::string> problem;
};

}  // namespace lintrove
