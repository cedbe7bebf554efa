/*
 * Tests how the reader's arguments become a request, a book path and an error message. It also
 * runs the real program with no display, and checks that the version and help texts reuse the
 * product constants. From the table: the first plain argument is the book, made absolute against
 * the current folder or decoded from a file URL, and -- ends the options. Qt's own options are
 * skipped together with their values, and help keeps the book. An unknown option, or a Qt option
 * that lacks its value, is a usage error with no book.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "reader/CommandLine.h"
#include "reader/ProductConstants.h"
#include "tests/support/QtPrinters.h"

namespace {

using TRequest = TCommandLine::TRequest;

TEST(CommandLine, ReadsTheRequestAndTheBook)
{
    const QString here = QDir::currentPath();
    const struct {
        QStringList arguments;
        TRequest request;
        QString book;
    } cases[] = {
        {{}, TRequest::Run, {}},
        {{"书.txt"}, TRequest::Run, here + "/书.txt"},
        {{"/书/一.txt", "/书/二.txt"}, TRequest::Run, "/书/一.txt"},
        {{"file:///%E4%B9%A6/a%20b.txt"}, TRequest::Run, "/书/a b.txt"},
        {{"--", "-开头.txt"}, TRequest::Run, here + "/-开头.txt"},
        // Qt's own options pass through to the application object.
        {{"-platform", "offscreen", "-style", "fusion", "-reverse", "书.txt"}, TRequest::Run, here + "/书.txt"},
        {{"--platform=offscreen"}, TRequest::Run, {}},
        {{"-h"}, TRequest::Help, {}},
        {{"--help", "书.txt"}, TRequest::Help, here + "/书.txt"},
        {{"-v"}, TRequest::Version, {}},
        {{"--version"}, TRequest::Version, {}},
        {{"--bogus"}, TRequest::UsageError, {}},
        {{"-x", "书.txt"}, TRequest::UsageError, {}},
        {{"-platform"}, TRequest::UsageError, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The program name goes first, as it does in argv.
        const TCommandLine command = ParseCommandLine(QStringList{"mozhou-reader"} + c.arguments);
        EXPECT_EQ(command.Request, c.request);
        EXPECT_EQ(command.Book, c.book);
        // Only a usage error carries a message, and every message here fits on one line.
        EXPECT_EQ(command.Error.isEmpty(), c.request != TRequest::UsageError);
        EXPECT_FALSE(command.Error.contains('\n'));
    }
    EXPECT_EQ(ParseCommandLine({"mozhou-reader", "--bogus"}).Error, "未知选项 “bogus”");
}

// The real program on a machine with no display at all: each answer comes
// on its stream with its status, and no window is tried.
TEST(CommandLine, TheProgramAnswersWithoutADisplay)
{
    const struct {
        QString argument;
        int status;
        QString out;
        QString err;
    } cases[] = {
        {"--help", 0, CommandLineHelp("reader"), {}},
        {"-h", 0, CommandLineHelp("reader"), {}},
        {"--version", 0, CommandLineVersion(), {}},
        {"--bogus", 2, {}, "reader: 未知选项 “bogus”（用 --help 查看用法）\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display variables and no platform choice, opening a window would fail, so the
        // program must answer before it creates one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(QString::fromLatin1(name));
        }
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(READER_PROGRAM), {c.argument});
        // A program that never exits fails the case after sixty seconds.
        ASSERT_TRUE(program.waitForFinished(60'000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        // Help and version exit with 0 and write to standard output. An unknown option exits with
        // 2 and writes its message, prefixed with the program name and followed by a hint, to
        // standard error.
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), c.out);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), c.err);
    }
}

TEST(CommandLine, VersionAndHelpSayWhatTheAboutBoxSays)
{
    EXPECT_TRUE(CommandLineVersion().startsWith(ProgramTitle + " " + VersionNumber + "\n"));
    EXPECT_TRUE(CommandLineVersion().contains(LicenseText));
    EXPECT_TRUE(CommandLineVersion().contains(CopyrightText));
    EXPECT_TRUE(CommandLineHelp("mozhou-reader").startsWith("用法：mozhou-reader [选项] [文件]\n"));
    EXPECT_EQ(VersionText, "V" + VersionNumber);
}

} // namespace
