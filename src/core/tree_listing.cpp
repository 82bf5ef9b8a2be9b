#include "core/tree_listing.h"

#include "core/tool_rules.h"

namespace lintrove {
namespace {

// A debug record starts with its level ("DEBUG|", "TRACE|", ...).
bool isDebugRecord(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] >= 'A' && line[at] <= 'Z') ++at;
  return at > 0 && at < line.size() && line[at] == '|';
}

// A diagnostic starts with "rg: "; any line that starts no record carries on
// the record before it.
bool startsRecord(std::string_view line) { return line.starts_with("rg: ") || isDebugRecord(line); }

// "DEBUG|ignore::walk|SOURCE:LINE: ignoring PATH: Ignore(...)" gives PATH.
void notePassedOver(std::string_view record, std::unordered_set<std::string>& entries) {
  constexpr std::string_view kWalker = "|ignore::walk|";
  constexpr std::string_view kLead = ": ignoring ";
  constexpr std::string_view kReason = ": Ignore(";
  const std::size_t walker = record.find(kWalker);
  if (walker == std::string_view::npos) return;
  const std::size_t lead = record.find(kLead, walker);
  if (lead == std::string_view::npos) return;
  const std::size_t start = lead + kLead.size();
  const std::size_t reason = record.find(kReason, start);
  if (reason == std::string_view::npos) return;
  entries.emplace(record.substr(start, reason - start));
}

bool inRange(std::string_view text, std::size_t at, unsigned char low, unsigned char high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

}  // namespace

std::vector<std::string> treeListingArguments(ListingDepth depth,
                                              const std::vector<std::string>& folders,
                                              const std::vector<std::string>& scopeArguments) {
  std::vector<std::string> arguments = {"--files", "--null", "--debug"};
  appendRuleArguments(arguments);
  arguments.insert(arguments.end(), scopeArguments.begin(), scopeArguments.end());
  if (depth == ListingDepth::DirectEntries) arguments.insert(arguments.end(), {"--max-depth", "1"});
  arguments.push_back("--");
  arguments.insert(arguments.end(), folders.begin(), folders.end());
  return arguments;
}

std::vector<std::string_view> listedFiles(std::string_view output) {
  std::vector<std::string_view> files;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\0', start);
    if (end == std::string_view::npos) end = output.size();
    if (end > start) files.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return files;
}

std::optional<std::unordered_set<std::string>> passedOverEntries(std::string_view debugOutput) {
  std::unordered_set<std::string> entries;
  bool recognised = false;
  const auto endRecord = [&](std::string_view record) {
    recognised = recognised || isDebugRecord(record);
    notePassedOver(record, entries);
  };
  std::size_t recordStart = 0;
  std::size_t start = 0;
  while (start < debugOutput.size()) {
    std::size_t end = debugOutput.find('\n', start);
    if (end == std::string_view::npos) end = debugOutput.size();
    if (start > recordStart && startsRecord(debugOutput.substr(start, end - start))) {
      endRecord(debugOutput.substr(recordStart, start - 1 - recordStart));
      recordStart = start;
    }
    start = end + 1;
  }
  if (recordStart < debugOutput.size()) {
    std::string_view last = debugOutput.substr(recordStart);
    if (last.ends_with('\n')) last.remove_suffix(1);
    endRecord(last);
  }
  if (!recognised) return std::nullopt;
  return entries;
}

// The decoder of the WHATWG Encoding Standard, which is what the tool's
// lossy conversion does: a lead byte and the continuation bytes that may
// follow it are replaced together, and the byte that broke the sequence
// starts afresh.
std::string lossyUtf8(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    }
    std::size_t continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuations = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuations = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    std::size_t end = at + 1;
    bool whole = continuations > 0;
    for (std::size_t i = 0; i < continuations; ++i) {
      if (!inRange(text, end, i == 0 ? low : 0x80, i == 0 ? high : 0xBF)) {
        whole = false;
        break;
      }
      ++end;
    }
    if (whole) {
      out.append(text.substr(at, end - at));
    } else {
      out.append(kReplacement);
    }
    at = end;
  }
  return out;
}

}  // namespace lintrove
