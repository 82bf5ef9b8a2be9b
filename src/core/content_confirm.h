#pragma once
// The content pass over a few candidate files instead of whole folders, with
// the records the pass over the folders gives for them. A file that holds no
// NUL is read alike however the tool comes to it, so it is named on the
// command line. Any other file the tool treats differently when named (it
// reads past a NUL and reports "binary file matches") than when met in a walk
// (it gives up at the NUL, maybe a buffer sooner), so those are linked into
// a private folder that the tool walks, following the links, and the paths of
// its records are turned back into the files' own.
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/child_run.h"
#include "core/content_index.h"

namespace lintrove {

// The content pass's arguments for searching `paths` (folders or files): its
// options, then "--" and the paths.
using ContentPassArguments =
    std::function<std::vector<std::string>(const std::vector<std::string>& paths)>;

// Runs the pass on the candidates; `linkFolder` is a private folder where the
// walked candidates are linked for the run. The output holds the records as
// the tool prints them; the failure is the first run's that failed otherwise
// than by finding nothing.
ChildRun runOnCandidates(const ContentCandidates& candidates, const std::string& tool,
                         const ContentPassArguments& argumentsFor, const ChildRunner& runChild,
                         const std::string& linkFolder, std::stop_token stop);

}  // namespace lintrove
