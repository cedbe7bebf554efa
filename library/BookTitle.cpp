/*
 * Guesses a book's title and author from the shape of its file name, and an author from a labelled
 * line near the start of its text. Both paths share the same pieces: the "作者" label pattern,
 * WithoutNotes, which strips bracketed notes from the end, and CleanAuthor, which keeps only the
 * first word and drops trailing punctuation. CleanAuthor gives empty for anything longer than 30
 * characters. An empty author always means none was found.
 */
#include "library/BookTitle.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// Lines of the text looked at for the author: the title block of a web
// novel, before the first chapter.
constexpr int kAuthorLines = 30;
// Longer than any pen name: a line this long is text, not a title block.
constexpr int kLongestAuthor = 30;

const QRegularExpression& AuthorLabel()
{
    // Spaces may stand between the two characters and the colon, and the colon may be full-width
    // or ASCII.
    static const QRegularExpression label(QStringLiteral("作\\s*者\\s*[：:]\\s*"));
    return label;
}

// Brackets of notes a site or a collector adds to a name: （全本）,
// [精校版], 【完结】.
QString WithoutNotes(QString text)
{
    static const QRegularExpression notes(
        QStringLiteral("\\s*[（(\\[【〔][^）)\\]】〕]*[）)\\]】〕]\\s*$"));
    // Each pass strips one trailing bracket group, so "书名（全本）[精校版]" becomes "书名（全本）" and then
    // "书名". The loop stops before a strip would leave nothing, so a name that is only "【完结】" keeps
    // it.
    for (QString shorter = text; !(shorter = text).replace(notes, QString()).isEmpty() && shorter != text;) {
        text = shorter;
    }
    return text.trimmed();
}

QString CleanAuthor(const QString& text)
{
    QString author = WithoutNotes(text.trimmed());
    static const QRegularExpression tail(QStringLiteral("\\s.*$"));
    // Everything from the first whitespace on is dropped: "某某 著" keeps "某某".
    author.remove(tail);
    while (!author.isEmpty() && author.back().isPunct()) {
        author.chop(1);
    }
    // An overlong remainder is text rather than a pen name, so it counts as no author.
    return author.size() <= kLongestAuthor ? author : QString();
}

} // namespace

TBookTitle TBookTitle::FromFileName(const QString& baseName)
{
    const QString name = baseName.trimmed();
    static const QRegularExpression quoted(QStringLiteral("^《([^》]+)》(.*)$"));
    if (const QRegularExpressionMatch match = quoted.match(name); match.hasMatch()) {
        const QString rest = match.captured(2);
        const QRegularExpressionMatch label = AuthorLabel().match(rest);
        return {match.captured(1).trimmed(), label.hasMatch() ? CleanAuthor(rest.mid(label.capturedEnd())) : QString()};
    }
    // A label at the very start leaves no title before it, so such a name falls through to the
    // separator rules.
    if (const QRegularExpressionMatch label = AuthorLabel().match(name); label.hasMatch() && label.capturedStart() > 0) {
        return {WithoutNotes(name.left(label.capturedStart())), CleanAuthor(name.mid(label.capturedEnd()))};
    }
    const QString bare = WithoutNotes(name);
    static const QRegularExpression separator(QStringLiteral("\\s*[-－—_]+\\s*|[\\s\\x{3000}]+"));
    qsizetype at = -1;
    qsizetype length = 0;
    // Only the last separator counts: "书名-副题-作者" gives the title "书名-副题" and the author "作者".
    for (QRegularExpressionMatchIterator it = separator.globalMatch(bare); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        at = match.capturedStart();
        length = match.capturedLength();
    }
    // The separator must have text on both sides. A leading or trailing dash, or a rejected
    // author, leaves the whole bare name as the title.
    if (at > 0 && at + length < bare.size()) {
        const QString author = CleanAuthor(bare.mid(at + length));
        if (!author.isEmpty()) {
            return {bare.left(at).trimmed(), author};
        }
    }
    // Falls back to the raw name when stripping the notes left nothing.
    return {bare.isEmpty() ? name : bare, QString()};
}

QString TBookTitle::AuthorInText(const QString& start)
{
    // Only the first 4096 characters and the first 30 of their lines are searched, so a label deep
    // in the text is never taken.
    const QStringList lines = start.left(4096).split(u'\n');
    for (qsizetype i = 0; i < lines.size() && i < kAuthorLines; ++i) {
        const QString line = lines[i].trimmed();
        const QRegularExpressionMatch label = AuthorLabel().match(line);
        // The label opens its line, behind a bracket at most: 【作者：某某】.
        const bool opens = label.hasMatch()
                           && std::all_of(line.begin(), line.begin() + label.capturedStart(),
                                          [](QChar c) { return c.isPunct() || c.isSpace(); });
        if (opens) {
            const QString author = CleanAuthor(line.mid(label.capturedEnd()));
            if (!author.isEmpty()) {
                return author;
            }
        }
    }
    return {};
}
