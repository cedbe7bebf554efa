#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. It is read before anything needs a
// display, so --help, --version and a mistyped option answer on a terminal
// with no desktop at all.
struct TCommandLine {
    enum class TRequest { Run, Help, Version, UsageError };
    TRequest Request = TRequest::Run;
    // The book to open as an absolute path; empty for none.
    QString Book;
    // One line saying what is wrong, for a usage error.
    QString Error;
};

// Options Qt's application object takes (-platform, -style, ...) are let
// through for it; only the first book counts, a file: address is read as its
// path.
TCommandLine ParseCommandLine(const QStringList& arguments);

QString CommandLineHelp(const QString& programName);
QString CommandLineVersion();

// The exit status of a usage error, as command-line tools use it.
inline constexpr int kUsageErrorStatus = 2;

// Answers all but Run on the standard streams and returns the exit status;
// -1 when the reader is to start.
int AnswerCommandLine(const TCommandLine& command, const QString& programName);
