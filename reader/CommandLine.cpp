/*
 * Turns the program's arguments into a TCommandLine and answers the requests that need no window.
 * ParseCommandLine registers help, version and, hidden from help, the options Qt's application
 * object consumes, then classifies the result. AnswerCommandLine prints help, version or a usage
 * error and returns the exit status, or -1 when the reader should start. Book paths are made
 * absolute here.
 */
#include "reader/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

#include "platform/AppPaths.h"
#include "reader/ProductConstants.h"

namespace {

// Qt's application object reads these itself; refusing them would break
// starts such as "mozhou-reader -platform offscreen book.txt".
const char* const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowicon",
    "qwindowtitle", "session", "display", "style", "stylesheet", "qmljsdebugger",
};
// Qt options that take no value; registering them without a value name keeps the parser from
// swallowing the following book path as their argument.
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void AddHidden(QCommandLineParser& parser, const QString& name, const QString& valueName)
{
    QCommandLineOption option(name, QString(), valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
}

QString BookPath(QString argument)
{
    if (argument.isEmpty()) {
        return {};
    }
    // File managers may hand over an address instead of a path.
    if (argument.startsWith(QStringLiteral("file:"))) {
        argument = QUrl(argument).toLocalFile();
    }
    // Absolute, as the history keeps it and as the running window, which
    // works elsewhere, must read it.
    return QFileInfo(argument).absoluteFilePath();
}

void Print(std::FILE* stream, const QString& text)
{
    // Text is converted to the local 8-bit encoding because the standard streams take bytes;
    // flushing at once makes the output appear before the process exits.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-platform" is one option, as Qt reads it, not the letters p, l, a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue) {
        AddHidden(parser, QString::fromLatin1(name), QStringLiteral("value"));
    }
    for (const char* name : kQtFlags) {
        AddHidden(parser, QString::fromLatin1(name), QString());
    }
    TCommandLine command;
    if (!parser.parse(arguments)) {
        command.Request = TCommandLine::TRequest::UsageError;
        // An unknown option is reported by its own name in the program's wording; other failures,
        // such as a missing option value, use the parser's own text.
        command.Error = parser.unknownOptionNames().isEmpty()
            ? parser.errorText()
            : QStringLiteral("未知选项 “%1”").arg(parser.unknownOptionNames().constFirst());
        return command;
    }
    // Help wins over version when both are given; in either case Book is still filled in below.
    if (parser.isSet(help)) {
        command.Request = TCommandLine::TRequest::Help;
    } else if (parser.isSet(version)) {
        command.Request = TCommandLine::TRequest::Version;
    }
    // Only the first positional argument is used; value(0) yields an empty string when there is
    // none, and BookPath returns empty for it.
    command.Book = BookPath(parser.positionalArguments().value(0));
    return command;
}

QString CommandLineHelp(const QString& programName)
{
    return QStringLiteral("用法：%1 [选项] [文件]\n"
                          "%2：阅读 GBK 或 UTF-8 编码的长篇 TXT 小说。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help     显示这份帮助并退出\n"
                          "  -v, --version  显示版本和授权方式并退出\n"
                          "\n"
                          "文件：要打开的书，路径或 file: 地址；不给出时重新打开上次读的书。\n"
                          "同一份设置的阅读器已在运行时，书交给它打开。\n"
                          "\n"
                          "详见 man %3。\n")
        .arg(programName, ProgramTitle, platform::programId());
}

QString CommandLineVersion()
{
    return QStringLiteral("%1 %2\n%3\n授权方式：%4 <https://www.gnu.org/licenses/gpl.html>\n"
                          "本程序是自由软件：你可以修改和再分发它。在法律允许的范围内，不提供任何担保。\n")
        .arg(ProgramTitle, VersionNumber, CopyrightText, LicenseText);
}

int AnswerCommandLine(const TCommandLine& command, const QString& programName)
{
    switch (command.Request) {
    case TCommandLine::TRequest::Help:
        Print(stdout, CommandLineHelp(programName));
        return 0;
    case TCommandLine::TRequest::Version:
        Print(stdout, CommandLineVersion());
        return 0;
    case TCommandLine::TRequest::UsageError:
        Print(stderr, QStringLiteral("%1: %2（用 --help 查看用法）\n").arg(programName, command.Error));
        return kUsageErrorStatus;
    case TCommandLine::TRequest::Run:
        break;
    }
    // Reached only for Run, which means the reader should start.
    return -1;
}
