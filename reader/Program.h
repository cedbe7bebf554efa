#pragma once

// The program entry: creates the skin module and the main window, runs the
// message loop and returns the exit code. A later start on the same data
// folder hands its book to the window already running and ends.
int RunReader(int argc, char** argv);
