/*
 * Implements the string, flag, bit, SQL and unit helpers over Qt strings. The SQL builders read
 * items through Item, which turns a null list or a missing index into std::out_of_range, and
 * Count, which treats a null list as empty. GetDelimiterText walks the text with one position that
 * QuotedItem also advances.
 */
#include "arx/Arxbase.h"

#include <stdexcept>
#include <string>

namespace arx {
namespace {

constexpr QChar kQuote = u'"';

bool IsBlank(QChar c)
{
    // Every control character counts as blank, along with the space.
    return c.unicode() <= 0x20;
}

// The string list's own complaint when an index is missing, so callers see
// the same error whether their list was empty or short.
[[noreturn]] void ThrowIndexError(qsizetype index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

const QString& Item(const QStringList* List, qsizetype index)
{
    if (!List || index < 0 || index >= List->size()) {
        ThrowIndexError(index);
    }
    return (*List)[index];
}

qsizetype Count(const QStringList* List)
{
    return List ? List->size() : 0;
}

// A quoted item from the opening quote at text[pos]; pos ends after the
// closing quote, or at the end when there is none.
QString QuotedItem(const QString& text, qsizetype& pos)
{
    QString item;
    // Step over the opening quote.
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != kQuote) {
            item += c;
        } else if (pos < text.size() && text[pos] == kQuote) {
            item += kQuote;
            ++pos;
        } else {
            // A lone quote closes the item; text right after it begins a new item, so "a"b,c gives
            // a, b and c.
            break;
        }
    }
    return item;
}

QString WhereClause(const QString& Where)
{
    return Where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + Where;
}

} // namespace

QString Replace(const QString& S, const QString& Old, const QString& New)
{
    if (Old.isEmpty()) {
        return S;
    }
    return QString(S).replace(Old, New, Qt::CaseSensitive);
}

QString AppendStr(const QString& S, const QString& Wrap)
{
    return Wrap + S + Wrap;
}

void GetDelimiterText(QStringList* List, const QString& Text, QChar Delimiter, bool StrictDelimiter)
{
    if (!List) {
        return;
    }
    List->clear();
    const qsizetype end = Text.size();
    qsizetype pos = 0;
    const auto skipBlanks = [&] {
        // In strict mode nothing is skipped, so spaces stay part of the items.
        while (!StrictDelimiter && pos < end && IsBlank(Text[pos])) {
            ++pos;
        }
    };
    skipBlanks();
    while (pos < end) {
        if (Text[pos] == kQuote) {
            List->append(QuotedItem(Text, pos));
        } else {
            const qsizetype start = pos;
            // Outside strict mode a blank ends the item just as a delimiter does: "a b" gives a
            // and b.
            while (pos < end && Text[pos] != Delimiter && (StrictDelimiter || !IsBlank(Text[pos]))) {
                ++pos;
            }
            List->append(Text.mid(start, pos - start));
        }
        skipBlanks();
        if (pos < end && Text[pos] == Delimiter) {
            ++pos;
            // A delimiter as the last character adds a trailing empty item: "a," gives a and an
            // empty string. A leading delimiter yields an empty first item through the branch
            // above.
            if (pos == end) {
                List->append(QString());
            }
            skipBlanks();
        }
    }
}

QString SetDelimiterText(QStringList* List, QChar Delimiter)
{
    return List ? List->join(Delimiter) : QString();
}

int BoolToInt(bool B)
{
    return B ? 1 : 0;
}

bool CharToBool(char C)
{
    // Anything but '0' is true, so 'Y' or NUL also give true.
    return C != '0';
}

char BoolToChar(bool B)
{
    return B ? '1' : '0';
}

int BitToInt(const QString& Bits)
{
    // Unsigned, so digits beyond 32 push the high bits out instead of
    // overflowing.
    quint32 value = 0;
    for (const QChar c : Bits) {
        if (c != u'0' && c != u'1') {
            throw -1;
        }
        // Example: "101" gives 1, then 2, then 5.
        value = (value << 1) | (c == u'1' ? 1u : 0u);
    }
    // A 32nd digit of 1 lands in the sign bit: 32 ones give -1.
    return static_cast<int>(value);
}

bool Is2N(int N)
{
    const auto bits = static_cast<quint32>(N);
    // Clearing the lowest set bit leaves zero only for a single bit: 8 & 7 is 0, but 6 & 5 is 4.
    return bits != 0 && (bits & (bits - 1)) == 0;
}

QString SqlMakeValues(QStringList* List)
{
    // Item throws for a null or empty list before anything is built.
    QString out = Item(List, 0);
    for (qsizetype i = 1; i < Count(List); ++i) {
        out += u',' + (*List)[i];
    }
    return out;
}

QString SqlMakeInsert(const QString& Table, QStringList* Fields, QStringList* Values)
{
    QString out = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(Table, SqlMakeValues(Fields));
    // For an empty Values, last is -1, so the loop is skipped and Item(Values, -1) throws.
    const qsizetype last = Count(Values) - 1;
    for (qsizetype i = 0; i < last; ++i) {
        // Values are wrapped in single quotes as they stand, and their count is not checked
        // against Fields.
        out += u'\'' + (*Values)[i] + QStringLiteral("',");
    }
    return out + u'\'' + Item(Values, last) + QStringLiteral("');");
}

QString SqlMakeSelect(const QString& Table, QStringList* Fields, const QString& Where, const QString& OrderBy)
{
    QString out = QStringLiteral("SELECT %1 FROM %2").arg(SqlMakeValues(Fields), Table) + WhereClause(Where);
    if (!OrderBy.isEmpty()) {
        out += QStringLiteral(" ORDER BY ") + OrderBy;
    }
    return out + u';';
}

QString SqlMakeUpdate(const QString& Table, QStringList* Fields, QStringList* Values, const QString& Where)
{
    QString out = QStringLiteral("UPDATE %1 SET ").arg(Table);
    // Fields drives the loop; Item(Values, i) throws as soon as Values runs short.
    const qsizetype last = Count(Fields) - 1;
    for (qsizetype i = 0; i < last; ++i) {
        out += (*Fields)[i] + QStringLiteral("='") + Item(Values, i) + QStringLiteral("',");
    }
    out += Item(Fields, last) + QStringLiteral("='") + Item(Values, last) + u'\'';
    return out + WhereClause(Where) + u';';
}

QString SqlMakeDelete(const QString& Table, const QString& Where)
{
    return QStringLiteral("DELETE FROM ") + Table + WhereClause(Where) + u';';
}

double MmToPixel(double A, double B)
{
    // 25.4 mm per inch: 10 mm at 96 dpi gives about 37.8 pixels.
    return A * B / 25.4;
}

double PixelToMm(double Dpi, double Pixels)
{
    // 96 pixels at 96 dpi gives 25.4 mm.
    return Pixels / (Dpi / 25.4);
}

} // namespace arx
