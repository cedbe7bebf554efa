#pragma once

#include <QString>
#include <vector>

// One way the shown text is cleaned: what a regular expression matches is
// replaced. Rules come from a file the reader may edit by hand.
struct TCleaningRule {
    QString Name;
    // PCRE2's syntax; ^ and $ are the ends of every line.
    QString Pattern;
    // As written in the file: $0..$9 stand for groups, $$ for a dollar,
    // \n, \t and \\ for a line break, a tab and a backslash.
    QString Replacement;
    bool Enabled = true;
    int Line = 0; // 1-based line of the file it came from; 0 for one not from a file

    bool operator==(const TCleaningRule&) const = default;
};

// The rules of a file: one a line, "on|off <Tab> name <Tab> pattern <Tab>
// replacement", the replacement optional; lines starting with # and blank
// lines are notes.
struct TCleaningRules {
    std::vector<TCleaningRule> Rules; // only the rules that can be used, in file order
    struct TBroken {
        int Line;
        QString Message;
    };
    // Lines that are neither notes nor usable rules, and why.
    std::vector<TBroken> Broken;

    static TCleaningRules Defaults();
    // A missing file is written with the defaults first, and those are
    // returned; throws std::runtime_error naming the file only when that
    // fails. A file that cannot be read gives the defaults and one broken
    // line 0 saying why.
    static TCleaningRules Load(const QString& fileName);
    // Writes the switches of Rules into the file, leaving every other byte
    // of it as it was. Throws std::runtime_error naming the file when it
    // cannot be written.
    void SaveSwitches(const QString& fileName) const;
};
