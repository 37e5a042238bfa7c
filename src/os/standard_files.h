// The process's standard input, output and error at start-up.
#pragma once

namespace platform {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that they stay taken. A
// program started with them closed (as a launcher may start it) would otherwise hand them to the
// first files it opens, and console lines written to standard error would go into one of those.
// Call before anything opens a file. True when all three are open afterwards.
bool OpenClosedStandardFiles();

// Makes a write to a pipe whose reader has gone (standard error on "| tee" of a terminal that was
// closed, a launcher that ended) fail with EPIPE instead of ending the program at once, in the
// middle of a save too. A signal ignored from the start stays ignored, one with a handler keeps it.
// Programs started from here begin with the default again. Call at start-up, on the main thread.
void CatchBrokenPipes();

// Makes a write past the file-size limit the game was started under (ulimit -f) fail with EFBIG,
// as a full disk fails one, instead of ending the program at once with its city unsaved: the saves
// keep the previous file, a log says it loses lines. As for CatchBrokenPipes, a signal ignored or
// caught from the start stays so, and programs started from here begin with the default again.
// Call at start-up, on the main thread.
void CatchFileSizeLimit();

} // namespace platform
