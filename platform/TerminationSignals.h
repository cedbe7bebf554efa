#pragma once

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the application's event loop the way
// closing its window does, so what the program saves at exit is saved when
// the session ends or the terminal closes, instead of being lost with a
// killed process. Call once, with the application object in place.
void quitOnTerminationSignals();

// A write beyond the file-size limit (ulimit -f) would end the program with
// SIGXFSZ in the middle of a save. Ignored, the write fails with EFBIG and
// the save says so as it does for a full disk, and the reader goes on.
void failWritesBeyondFileSizeLimit();

} // namespace platform
