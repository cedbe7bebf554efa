/*
 * Parses a signed decimal string into an int, throwing for anything else.
 */
#include "bookmarks/BookmarkPosition.h"

#include <QString>
#include <limits>
#include <stdexcept>

int BookmarkPosition(const QString& text)
{
    const auto invalid = [&text] {
        return std::runtime_error(QStringLiteral("“%1”不是有效的书签位置").arg(text).toStdString());
    };
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        ++i;
    }
    // Empty text, or a lone sign such as "-", has no digits to read.
    if (i == text.size()) {
        throw invalid();
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            throw invalid();
        }
        value = value * 10 + (c - u'0');
        // Capping at INT_MAX + 1 keeps value from overflowing and still lets "-2147483648"
        // through; "2147483648" passes here but fails the check below, since no negation brings it
        // back into range.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) {
            throw invalid();
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        throw invalid();
    }
    return static_cast<int>(value);
}
