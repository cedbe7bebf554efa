#pragma once

#include <QString>
#include <QStringList>

// The program entry: creates the skin module and the main window, runs the
// message loop and returns the exit code. A later start on the same data
// folder hands its book to the window already running and ends.
int RunReader(int argc, char** argv);

// The book named on the command line as an absolute path: only the first
// argument counts, a file: address is read as its path; empty for none.
QString StartArgument(const QStringList& arguments);
