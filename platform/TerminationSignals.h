#pragma once

namespace platform {

// SIGTERM, SIGINT and SIGHUP end the application's event loop the way
// closing its window does, so what the program saves at exit is saved when
// the session ends or the terminal closes, instead of being lost with a
// killed process. Call once, with the application object in place.
void quitOnTerminationSignals();

} // namespace platform
