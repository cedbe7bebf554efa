#include "platform/PageText.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <initializer_list>
#include <vector>

namespace platform {
namespace {

enum class TTokenKind { Text, Open, Close };

struct TToken {
    TTokenKind Kind = TTokenKind::Text;
    QStringView Text;
    QString Name; // a tag's, in lower case, its entities decoded
    QStringView Attributes;
    bool SelfClosing = false;
};

QString decodeEntities(QStringView text);

bool is(QStringView name, QStringView other)
{
    return name.compare(other, Qt::CaseInsensitive) == 0;
}

bool isOneOf(QStringView name, std::initializer_list<const char16_t*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char16_t* one) { return is(name, one); });
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    return at;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// Where a tag's word ends, as the rich-text engine reads it: a blank, '>',
// '<', '=' or "/>".
bool endsWord(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    return c.isSpace() || c == u'>' || c == u'<' || c == u'=' || (c == u'/' && text.mid(at + 1, 1) == u">");
}

// The page as text runs and tags, in order. Comments, declarations and the
// content of script and style are skipped (a style's numbers are still
// seen through RawContent, which the bounds read).
class TPageScanner {
public:
    explicit TPageScanner(const QString& html)
        : FHtml(html)
    {
    }

    bool Next(TToken& token)
    {
        while (FAt < FHtml.size()) {
            if (FHtml[FAt] != u'<') {
                const qsizetype end = FHtml.indexOf(u'<', FAt);
                token = {TTokenKind::Text, Slice(FAt, end < 0 ? FHtml.size() : end), {}, {}, false};
                FAt = end < 0 ? FHtml.size() : end;
                return true;
            }
            if (Tag(token)) {
                return true;
            }
        }
        return false;
    }

    // What a script or style held, skipped after its opening tag.
    QStringView RawContent() const { return FRaw; }

private:
    QStringView Slice(qsizetype from, qsizetype to) const { return QStringView(FHtml).mid(from, to - from); }

    qsizetype EndOf(QStringView what, qsizetype from) const
    {
        const qsizetype at = FHtml.indexOf(what, from, Qt::CaseInsensitive);
        return at < 0 ? FHtml.size() : at + what.size();
    }

    // The '>' that ends a tag whose attributes start at `at`; a quoted
    // value may hold one.
    qsizetype TagEnd(qsizetype at) const
    {
        while (at < FHtml.size() && FHtml[at] != u'>') {
            if (FHtml[at] == u'=') {
                at = skipBlanks(FHtml, at + 1);
                if (at < FHtml.size() && (FHtml[at] == u'"' || FHtml[at] == u'\'')) {
                    const qsizetype quote = FHtml.indexOf(FHtml[at], at + 1);
                    at = quote < 0 ? FHtml.size() : quote + 1;
                }
                continue;
            }
            ++at;
        }
        return at;
    }

    // A tag at FAt, read as the rich-text engine reads it (blanks after the
    // '<', entities in the name); false when what stands there was skipped.
    bool Tag(TToken& token)
    {
        const qsizetype start = FAt;
        qsizetype at = skipBlanks(FHtml, start + 1);
        if (QStringView(FHtml).mid(at, 3) == u"!--") {
            FAt = EndOf(u"-->", at + 3);
            return false;
        }
        if (at < FHtml.size() && (FHtml[at] == u'!' || FHtml[at] == u'?')) {
            FAt = EndOf(u">", at);
            return false;
        }
        const bool closing = at < FHtml.size() && FHtml[at] == u'/';
        at = closing ? skipBlanks(FHtml, at + 1) : at;
        const qsizetype nameStart = at;
        while (at < FHtml.size() && !endsWord(FHtml, at)) {
            ++at;
        }
        if (at == nameStart && !closing) {
            // Text to us; what follows is scanned for tags all the same.
            token = {TTokenKind::Text, Slice(start, start + 1), {}, {}, false};
            FAt = start + 1;
            return true;
        }
        const qsizetype end = TagEnd(at);
        token.Kind = closing ? TTokenKind::Close : TTokenKind::Open;
        token.Text = {};
        token.Name = decodeEntities(Slice(nameStart, at)).toLower();
        token.Attributes = Slice(at, end);
        token.SelfClosing = end > at && FHtml[end - 1] == u'/';
        FAt = std::min(end + 1, FHtml.size());
        FRaw = {};
        if (!closing && (token.Name == u"script" || token.Name == u"style")) {
            const qsizetype contentEnd = FHtml.indexOf(QStringLiteral("</") + token.Name, FAt, Qt::CaseInsensitive);
            const qsizetype stop = contentEnd < 0 ? FHtml.size() : contentEnd;
            FRaw = Slice(FAt, stop);
            FAt = stop;
        }
        return true;
    }

    const QString& FHtml;
    qsizetype FAt = 0;
    QStringView FRaw;
};

bool isVoid(QStringView name)
{
    return isOneOf(name, {u"br", u"img", u"hr", u"meta", u"link", u"input", u"col", u"area", u"base", u"wbr", u"param",
                          u"source", u"embed", u"basefont", u"frame", u"isindex"});
}

// The elements a new one of the same kind ends without a closing tag.
bool endedBy(QStringView open, QStringView next)
{
    if (isOneOf(next, {u"td", u"th"})) {
        return isOneOf(open, {u"td", u"th"});
    }
    if (is(next, u"tr")) {
        return isOneOf(open, {u"td", u"th", u"tr"});
    }
    for (const char16_t* same : {u"p", u"li", u"dt", u"dd", u"option"}) {
        if (is(next, same)) {
            return is(open, same);
        }
    }
    return false;
}

constexpr qint64 kHuge = 1 << 24;

// The number at `at` as a style or an attribute writes it: a sign, digits,
// a fraction, an exponent; its whole part, held below kHuge.
qint64 readNumber(QStringView text, qsizetype& at)
{
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        ++at;
    }
    qint64 value = 0;
    for (; at < text.size() && text[at].isDigit(); ++at) {
        value = std::min(value * 10 + text[at].digitValue(), kHuge);
    }
    if (at < text.size() && text[at] == u'.') {
        for (++at; at < text.size() && text[at].isDigit(); ++at) {
        }
    }
    const bool exponent = at + 1 < text.size() && (text[at] == u'e' || text[at] == u'E')
                          && (text[at + 1].isDigit() || text[at + 1] == u'+');
    if (exponent) {
        qsizetype digits = at + 1;
        const qint64 power = readNumber(text, digits);
        at = digits;
        for (qint64 i = 0; i < power && value < kHuge && value > 0; ++i) {
            value = std::min(value * 10, kHuge);
        }
    }
    return value;
}

// The largest size a style asks for: a number with its unit, in pixels as
// near as matters. Colours and other numbers without a unit are no size;
// an escape could hide one, so a style with one is taken as huge.
qint64 largestCssSize(QStringView css)
{
    if (css.contains(u'\\')) {
        return kHuge;
    }
    qint64 largest = 0;
    for (qsizetype i = 0; i < css.size();) {
        if (!css[i].isDigit() || (i > 0 && (css[i - 1] == u'#' || css[i - 1].isLetterOrNumber()))) {
            ++i;
            continue;
        }
        const qint64 value = readNumber(css, i);
        const QStringView unit = css.mid(i, 3);
        const bool relative = unit.startsWith(u"em", Qt::CaseInsensitive) || unit.startsWith(u"ex", Qt::CaseInsensitive)
                              || unit.startsWith(u"rem", Qt::CaseInsensitive);
        if (relative || unit.startsWith(u"px", Qt::CaseInsensitive) || unit.startsWith(u"pt", Qt::CaseInsensitive)
            || unit.startsWith(u'%') || unit.startsWith(u"cm", Qt::CaseInsensitive)
            || unit.startsWith(u"in", Qt::CaseInsensitive)) {
            largest = std::max(largest, relative ? value * 16 : value);
        }
    }
    return largest;
}

qint64 attributeNumber(QStringView text)
{
    qsizetype at = skipBlanks(text, 0);
    return readNumber(text, at);
}

// The largest size a tag's attributes ask for, in the attributes that give
// sizes and in its style.
qint64 largestAttributeSize(QStringView attributes)
{
    qint64 largest = 0;
    qsizetype i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() && !isNameChar(attributes[i])) {
            ++i;
        }
        const qsizetype nameStart = i;
        while (i < attributes.size() && isNameChar(attributes[i])) {
            ++i;
        }
        const QStringView name = attributes.mid(nameStart, i - nameStart);
        i = skipBlanks(attributes, i);
        QStringView value;
        if (i < attributes.size() && attributes[i] == u'=') {
            i = skipBlanks(attributes, i + 1);
            const QChar quote = i < attributes.size() ? attributes[i] : QChar();
            const bool quoted = quote == u'"' || quote == u'\'';
            const qsizetype valueStart = i + quoted;
            qsizetype valueEnd = valueStart;
            while (valueEnd < attributes.size()
                   && (quoted ? attributes[valueEnd] != quote : !attributes[valueEnd].isSpace())) {
                ++valueEnd;
            }
            value = attributes.mid(valueStart, valueEnd - valueStart);
            i = valueEnd + quoted;
        }
        if (is(name, u"style")) {
            largest = std::max(largest, largestCssSize(decodeEntities(value)));
        } else if (isOneOf(name, {u"width", u"height", u"size", u"colspan", u"rowspan", u"border", u"cellpadding",
                                  u"cellspacing", u"hspace", u"vspace"})) {
            largest = std::max(largest, attributeNumber(decodeEntities(value)));
        }
    }
    return largest;
}

// One open element.
struct TOpen {
    QString Name;
    bool Table = false;
};

class TBoundsCheck {
public:
    explicit TBoundsCheck(const TPageBounds& bounds)
        : FBounds(bounds)
    {
    }

    bool Open(const TToken& tag, QStringView raw)
    {
        if (++FElements > FBounds.Elements || largestAttributeSize(tag.Attributes) > FBounds.Size
            || largestCssSize(raw) > FBounds.Size) {
            return false;
        }
        while (!FOpen.empty() && endedBy(FOpen.back().Name, tag.Name)) {
            Pop();
        }
        if (tag.SelfClosing || isVoid(tag.Name) || !raw.isNull()) {
            return true;
        }
        const bool table = tag.Name == u"table";
        FOpen.push_back({tag.Name, table});
        FTables += table;
        if (tag.Name == u"td" || tag.Name == u"th") {
            FCells += 1 << std::clamp(FTables - 1, 0, 16);
        }
        FItems += tag.Name == u"li";
        return int(FOpen.size()) <= FBounds.Depth && FTables <= FBounds.TableDepth && FCells <= FBounds.Cells
               && FItems <= FBounds.ListItems;
    }

    // Up to the element it names; a closing tag nothing opened is ignored.
    void Close(QStringView name)
    {
        const auto match = std::find_if(FOpen.rbegin(), FOpen.rend(), [&](const TOpen& o) { return is(o.Name, name); });
        if (match == FOpen.rend()) {
            return;
        }
        const std::size_t keep = std::size_t(FOpen.rend() - match) - 1;
        while (FOpen.size() > keep) {
            Pop();
        }
    }

private:
    void Pop()
    {
        FTables -= FOpen.back().Table;
        FOpen.pop_back();
    }

    const TPageBounds& FBounds;
    std::vector<TOpen> FOpen;
    int FElements = 0;
    int FTables = 0;
    int FCells = 0;
    int FItems = 0;
};

bool isBlock(QStringView name)
{
    return isOneOf(name, {u"br", u"p", u"div", u"tr", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"hr", u"dt",
                          u"dd", u"pre", u"blockquote", u"table", u"ul", u"ol", u"title", u"center", u"address"});
}

// The character an entity stands for, or nothing when it is not one we know.
QString decodeEntity(QStringView entity)
{
    if (entity.startsWith(u'#')) {
        const bool hex = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X');
        bool ok = false;
        const uint code = entity.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return {};
        }
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const struct {
        const char16_t* Name;
        char16_t Char;
    } named[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '},
                 {u"copy", u'\u00A9'}, {u"middot", u'\u00B7'}, {u"hellip", u'\u2026'}, {u"mdash", u'\u2014'},
                 {u"ldquo", u'\u201C'}, {u"rdquo", u'\u201D'}};
    for (const auto& n : named) {
        if (entity == QStringView(n.Name)) {
            return QString(QChar(n.Char));
        }
    }
    return {};
}

// The entity at text[at] ('&'), decoded, with `at` moved past it; empty
// when there is none we know there.
QString entityAt(QStringView text, qsizetype& at)
{
    const qsizetype semicolon = text.indexOf(u';', at + 1);
    if (semicolon <= at + 1 || semicolon - at > 10) {
        return {};
    }
    QString decoded = decodeEntity(text.mid(at + 1, semicolon - at - 1));
    if (!decoded.isEmpty()) {
        at = semicolon;
    }
    return decoded;
}

QString decodeEntities(QStringView text)
{
    if (!text.contains(u'&')) {
        return text.toString();
    }
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString decoded = text[i] == u'&' ? entityAt(text, i) : QString();
        out += decoded.isEmpty() ? QString(text[i]) : decoded;
    }
    return out;
}

// Text as it reads: entities decoded, runs of blanks made one space.
void appendText(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString c(text[i]);
        if (c == u'&') {
            if (QString decoded = entityAt(text, i); !decoded.isEmpty()) {
                c = std::move(decoded);
            }
        }
        if (c.size() == 1 && c[0].isSpace()) {
            if (!out.isEmpty() && !out.back().isSpace()) {
                out += u' ';
            }
            continue;
        }
        out += c;
    }
}

void appendBreak(QString& out)
{
    while (!out.isEmpty() && out.back() == u' ') {
        out.chop(1);
    }
    if (!out.isEmpty() && !out.endsWith(u'\n')) {
        out += u'\n';
    }
}

} // namespace

bool pageWithinBounds(const QString& html, const TPageBounds& bounds)
{
    if (html.size() > bounds.Length) {
        return false;
    }
    TPageScanner scanner(html);
    TBoundsCheck check(bounds);
    TToken token;
    while (scanner.Next(token)) {
        if (token.Kind == TTokenKind::Open && !check.Open(token, scanner.RawContent())) {
            return false;
        }
        if (token.Kind == TTokenKind::Close) {
            check.Close(token.Name);
        }
    }
    return true;
}

QString pagePlainText(const QString& html)
{
    QString out;
    TPageScanner scanner(html);
    TToken token;
    while (scanner.Next(token)) {
        if (token.Kind == TTokenKind::Text) {
            appendText(out, token.Text);
        } else if (isBlock(token.Name)) {
            appendBreak(out);
        }
    }
    return out.trimmed();
}

} // namespace platform
