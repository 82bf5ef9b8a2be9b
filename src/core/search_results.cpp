#include "core/search_results.h"

#include <algorithm>
#include <cstring>

#include "core/prepared_pages.h"

namespace lintrove {

SearchResults::SearchResults() : arena_(std::make_unique<std::pmr::monotonic_buffer_resource>()) {}

SearchResults::SearchResults(std::initializer_list<SearchResult> records) : SearchResults() {
  reserve(records.size());
  for (const SearchResult& record : records) addCopy(record);
}

SearchResults::SearchResults(SearchResults&&) noexcept = default;
SearchResults& SearchResults::operator=(SearchResults&&) noexcept = default;
SearchResults::~SearchResults() = default;

void SearchResults::holdOutput(CapturedOutput output) { outputs_.push_back(std::move(output)); }

std::string_view SearchResults::keepText(std::string_view text) {
  if (text.empty()) return {};
  char* copy = static_cast<char*>(arena_->allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

void SearchResults::prepareAhead() {
  // A stretch of 256 KB: small enough that a short list prepares little it
  // does not use.
  constexpr std::size_t kStretchBytes = 256 * 1024;
  if (records_.data() != readyFor_) {
    readyFor_ = records_.data();
    readyRecords_ = records_.size();
  }
  const std::size_t end =
      std::min(records_.capacity(), readyRecords_ + kStretchBytes / sizeof(SearchResult));
  if (end <= readyRecords_) return;
  preparePagesForWriting(records_.data() + readyRecords_, records_.data() + end);
  readyRecords_ = end;
}

void SearchResults::addCopy(const SearchResult& record) {
  records_.push_back({keepText(record.Path), keepText(record.Name), keepText(record.Dir),
                      keepText(record.Snippet)});
}

}  // namespace lintrove
