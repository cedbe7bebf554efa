#include "reader/ReadingThemes.h"

#include <algorithm>

const QList<TReadingTheme>& ReadingThemes()
{
    static const QList<TReadingTheme> themes{
        {QStringLiteral("白天"), QColor(0x00, 0x00, 0x00), QColor(0xFF, 0xFF, 0xFF)},
        // The green long sold as kind to the eyes, with text dark enough to
        // stay sharp on it.
        {QStringLiteral("护眼"), QColor(0x2B, 0x3A, 0x2B), QColor(0xC7, 0xED, 0xCC)},
        {QStringLiteral("羊皮纸"), QColor(0x5B, 0x46, 0x36), QColor(0xF5, 0xE9, 0xD0)},
        // Not white on black: full contrast glares in a dark room.
        {QStringLiteral("夜间"), QColor(0xB8, 0xB8, 0xB8), QColor(0x1E, 0x1E, 0x1E)},
    };
    return themes;
}

const TReadingTheme* FindReadingTheme(const QString& name)
{
    const QList<TReadingTheme>& themes = ReadingThemes();
    const auto found = std::find_if(themes.begin(), themes.end(),
                                    [&name](const TReadingTheme& theme) { return theme.Name == name; });
    return found == themes.end() ? nullptr : &*found;
}

const TReadingTheme* MatchReadingTheme(const QColor& font, const QColor& back)
{
    const QList<TReadingTheme>& themes = ReadingThemes();
    const auto found = std::find_if(themes.begin(), themes.end(), [&](const TReadingTheme& theme) {
        return theme.Font.rgb() == font.rgb() && theme.Back.rgb() == back.rgb();
    });
    return found == themes.end() ? nullptr : &*found;
}
