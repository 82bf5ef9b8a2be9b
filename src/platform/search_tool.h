#pragma once
// Where the search tool is.
#include <functional>
#include <string>
#include <string_view>

namespace lintrove {

// The search tool for an executable at `executablePath`: "binary/rg" beside it
// when that file is there, else the system's own copy (never one below the
// working directory, where anyone could have put a program of that name).
// Logs "exeDir=%q rgPath=%q" and, on falling back, "rg not found at exeDir,
// fallback to %q" with the path it falls back to.
std::string locateSearchTool(std::string_view executablePath,
                             const std::function<void(std::string_view)>& log);

}  // namespace lintrove
