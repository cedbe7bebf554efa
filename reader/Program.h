#pragma once

// The program entry: creates the skin module and the main window, runs the
// message loop and returns the exit code.
int RunReader(int argc, char** argv);
