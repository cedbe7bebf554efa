#include "arx/Arxbase.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <stdexcept>

#include "platform/AtomicFile.h"

// The per-user autostart of the desktop: one desktop entry per program in
// the user's autostart folder.
namespace arx {
namespace {

QString AutostartFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative setting is invalid by the desktop's rules and ignored.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/");
}

// Only a name that stays inside the autostart folder.
bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u'.' && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

// A desktop entry value on one line. Leading spaces would be taken for the
// blank after '=', so they are written as "\s".
QString EscapeValue(const QString& value)
{
    QString out;
    bool leading = true;
    for (const QChar c : value) {
        leading = leading && c == u' ';
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u' ': out += leading ? QStringLiteral("\\s") : QStringLiteral(" "); break;
        default: out += c;
        }
    }
    return out;
}

QString UnescapeValue(QStringView value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        default: out += u'\\'; out += value[i];
        }
    }
    return out;
}

// The unescaped Exec value of the entry's main group; nothing when absent.
std::optional<QString> ExecOf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool inMainGroup = false;
    for (QString line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inMainGroup && equals > 0 && QStringView(line).left(equals).trimmed() == QLatin1String("Exec")) {
            QStringView value = QStringView(line).mid(equals + 1);
            while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t')) {
                value = value.mid(1);
            }
            return UnescapeValue(value);
        }
    }
    return std::nullopt;
}

} // namespace

void SetOnBootRun(QString Name, QString Value, bool Run)
{
    if (!IsPlainFileName(Name)) {
        return;
    }
    const QString folder = AutostartFolder();
    const QString entry = folder + Name + QStringLiteral(".desktop");
    if (!Run) {
        QFile::remove(entry);
        return;
    }
    if (!QDir().mkpath(folder)) {
        return;
    }
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + EscapeValue(Name)
        + QStringLiteral("\nExec=") + EscapeValue(Value) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    try {
        platform::writeFileAtomically(entry, text.toUtf8());
    } catch (const std::runtime_error&) {
        // Like a registry key that cannot be opened: the setting stays off.
    }
}

bool GetOnBootRun(QString Name, QString Value)
{
    if (!IsPlainFileName(Name)) {
        return false;
    }
    const std::optional<QString> exec = ExecOf(AutostartFolder() + Name + QStringLiteral(".desktop"));
    return exec && *exec == Value;
}

} // namespace arx
