#pragma once
// Work that can wait, such as building an index: the thread that does it
// gives way to everything else the user runs.
namespace lintrove {

// Makes the calling thread run only when the processors have nothing else to
// do and, where the system has one, puts it in the idle class for reading
// from disk; it cannot be undone, so only a thread given to such work calls
// it. Other threads keep their own priority.
void runThisThreadInBackground();

}  // namespace lintrove
