#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A pair of text and page colours with a name, picked as a whole from the
// display page; nothing of it is stored but the two colours themselves.
struct TReadingTheme {
    QString Name;
    QColor Font;
    QColor Back;
};

// The themes in the order the display page offers them.
const QList<TReadingTheme>& ReadingThemes();

// The theme with this name, or null.
const TReadingTheme* FindReadingTheme(const QString& name);

// The theme drawn in exactly these colours, or null: colours the reader
// chose themselves make no theme.
const TReadingTheme* MatchReadingTheme(const QColor& font, const QColor& back);
