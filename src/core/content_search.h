#pragma once
// A search's content pass served by the content index: the candidates it
// names, confirmed by the pass itself; the log says which way each went.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/child_run.h"
#include "core/content_confirm.h"
#include "core/content_keeper.h"

namespace lintrove {

// The pass over the files of `scope` that may hold a match of `required`, or
// std::nullopt when the index cannot narrow them now.
std::optional<ChildRun> indexedContentPass(
    ContentKeeper& keeper, const SearchScope& scope, const TrigramQuery& required,
    const std::string& tool, const ContentPassArguments& argumentsFor, const ChildRunner& runChild,
    const std::function<void(std::string_view)>& log, std::chrono::milliseconds patience,
    std::stop_token stop);

}  // namespace lintrove
