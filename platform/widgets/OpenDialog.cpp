#include "platform/widgets/OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/widgets/Modal.h"

namespace {

// The patterns as Qt matches them. "*.*" means every file in the pairs, but
// Qt's "*.*" matches only names with a dot.
QStringList QtPatterns(const QStringList& patterns)
{
    QStringList result;
    for (const QString& pattern : patterns) {
        const QString trimmed = pattern.trimmed();
        if (!trimmed.isEmpty()) {
            result << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
    }
    return result;
}

// One choice in Qt's form. Qt takes the patterns from the parentheses that
// end the text, so a caption that already ends with its own patterns,
// "Text(*.txt)", is shown as it stands, only with those patterns in the form
// Qt matches; any other caption gets them appended.
QString QtFilter(const QString& caption, const QString& patternList)
{
    const QStringList patterns = QtPatterns(patternList.split(';'));
    const qsizetype open = caption.lastIndexOf('(');
    if (open >= 0 && caption.endsWith(')') && !patterns.isEmpty()) {
        static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
        const QString listed = caption.sliced(open + 1, caption.size() - open - 2);
        if (QtPatterns(listed.split(separators)) == patterns) {
            return caption.first(open + 1) + patterns.join(' ') + ')';
        }
    }
    return caption + QStringLiteral(" (") + patterns.join(' ') + ')';
}

} // namespace

QString QtFilterFromPairs(const QString& pairs)
{
    const QStringList parts = pairs.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        filters << QtFilter(parts[i], parts[i + 1]);
    }
    return filters.join(QStringLiteral(";;"));
}

TOpenDialog::TOpenDialog(QObject* owner)
    : QObject(owner)
{
}

bool TOpenDialog::Execute(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilterFromPairs(Filter));
    // A folder that is gone (a book moved, a stick pulled out) is no place
    // to start; Qt's own start, the folder a file dialog last showed, is.
    if (!InitialDir.isEmpty() && QFileInfo(InitialDir).isDir()) {
        dialog.setDirectory(InitialDir);
    }
    if (platform::runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    FileName = dialog.selectedFiles().first();
    return true;
}
