#pragma once
// The program search path of this process.

namespace lintrove {

// Completes PATH with the system's standard program folders it lacks, keeping
// the folders and the order it was given (the user's own folders first), so
// that child programs are found however the application was launched. Call it
// before any thread starts: the environment is not safe to change while other
// threads read it.
void addStandardProgramFolders();

}  // namespace lintrove
