#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One way of telling a chapter heading from the rest of a book: a name the
// reader sees and a pattern over one line, its surrounding blanks removed.
struct TChapterRule {
    QString Name;
    QRegularExpression Pattern;
};

// The ordered rules the reader tries on each book. They live in a UTF-8
// text file in the data folder that users may edit, one rule per line as
// "name = pattern"; lines starting with # are comments. The first '=' ends
// the name, so patterns may hold '=' themselves.
class TChapterRules {
public:
    // The headings of Chinese web novels and a few others.
    static QString DefaultText();
    static TChapterRules Defaults();

    // A rule that does not compile is left out and described in Errors. A
    // line on which a pattern would backtrack beyond a fixed limit does not
    // match it.
    static TChapterRules Parse(const QString& text);
    // Reads the file, writing the defaults there first when it is missing.
    // A file that cannot be read gives the defaults, with an error saying
    // so; one that cannot be written is no reason not to find chapters.
    static TChapterRules Load(const QString& fileName);

    QList<TChapterRule> Rules;
    // One line per broken rule or unreadable file, for the reader.
    QStringList Errors;
};
