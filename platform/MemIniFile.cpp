/*
 * Holds an INI document as an ordered vector of sections, each with its entries in file order,
 * plus a hash from case-folded section name to vector index. The file constructor reads the bytes,
 * and Parse decodes them and hands the lines to SetStrings, which rebuilds both containers. Reads
 * go through FindSection and FindEntry. Writes go through SectionForWrite, which appends any
 * missing section. Text joins the GetStrings lines with CR LF, and EncodingFor picks the encoding
 * for ToBytes and UpdateFile. FUnreadable, set at construction, stops UpdateFile from replacing an
 * existing file that could not be read.
 */
#include "platform/MemIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/MarkedText.h"

namespace {

// Blanks as the settings format has always trimmed them: every control
// character and the space, nothing beyond (an ideographic space is text).
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

QStringView Trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// Keys are compared this way, while section names are matched through FoldName keys in the hash.
bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString FoldName(const QString& name)
{
    return name.toCaseFolded();
}

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    // 99 is at least either base, so any character that is not a digit makes ParseInteger fail.
    return 99;
}

// Hexadecimal takes all 32 bits (colours are written that way by hand:
// $FFFFFFFF is -1); decimal must fit an int.
bool ParseInteger(QStringView text, int& result)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        i = 1;
    }
    int base = 10;
    // The prefix is looked for after the sign, so "-0x10" parses as -16.
    if (text.sliced(i).startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == u'$') {
        base = 16;
        i += 1;
    }
    // An empty string, a lone sign, or a bare "0x" or "$" has no digits and fails.
    if (i >= text.size()) {
        return false;
    }
    // A negative decimal may reach 2147483648, so "-2147483648" parses to INT_MIN. Hexadecimal may
    // reach 0xFFFFFFFF.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull
                          : negative ? 0x80000000ull
                                     : 0x7FFFFFFFull;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base) {
            return false;
        }
        value = value * base + digit;
        // The check runs after every digit, so value never gets far past 32 bits and cannot
        // overflow 64.
        if (value > limit) {
            return false;
        }
    }
    const quint32 bits = static_cast<quint32>(value);
    // Negation is done on unsigned bits and wraps. "$FFFFFFFF" keeps 0xFFFFFFFF, which becomes -1,
    // and "-1" gives 0u - 1, also -1.
    result = static_cast<int>(negative ? 0u - bits : bits);
    return true;
}

// A value is one line of the file: a line break inside it would end the key
// and let the rest be read as further keys or sections (a file name may hold
// one), so line breaks are stored as blanks.
QString OneLine(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n')) {
        return value;
    }
    QString line = value;
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

} // namespace

TMemIniFile::TMemIniFile() = default;

TMemIniFile::TMemIniFile(const QString& fileName)
    : FFileName(fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // The bytes are parsed even after a read error, but the flag keeps UpdateFile from writing
        // a partly read document over the file.
        FUnreadable = file.error() != QFileDevice::NoError;
        Parse(bytes);
    } else {
        // A file that fails to open but exists is marked unreadable; a missing one just leaves the
        // document empty.
        FUnreadable = QFileInfo::exists(fileName);
    }
}

void TMemIniFile::Parse(const QByteArray& bytes)
{
    platform::MarkedText decoded = platform::decodeMarkedText(bytes);
    // The encoding is remembered so a later save writes the same mark.
    FEncoding = decoded.Encoding;
    SetStrings(platform::splitLines(decoded.Text));
}

void TMemIniFile::SetStrings(const QStringList& lines)
{
    FSections.clear();
    FSectionIndex.clear();
    TSection* current = nullptr;
    for (const QString& line : lines) {
        const QStringView text = Trim(line);
        // Blank lines and ';' comments are dropped here and do not come back when the document is
        // written.
        if (text.isEmpty() || text[0] == u';') {
            continue;
        }
        if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') {
            // A section named twice is one section: its keys are merged
            // into the first, where reads look first.
            const QString name = Trim(text.sliced(1, text.size() - 2)).toString();
            current = &SectionForWrite(name);
            continue;
        }
        // Lines before the first section header belong to no section and are discarded.
        if (!current) {
            continue;
        }
        // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c".
        const qsizetype equals = text.indexOf(u'=');
        if (equals < 0) {
            // A line without '=' is kept only so GetStrings writes it back; FindEntry and
            // WriteString skip it because HasValue is false.
            current->Entries.push_back({text.toString(), QString(), false});
        } else {
            current->Entries.push_back({Trim(text.first(equals)).toString(),
                                        Trim(text.sliced(equals + 1)).toString(), true});
        }
    }
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList lines;
    for (const TSection& section : FSections) {
        lines.append(u'[' + section.Name + u']');
        for (const TEntry& entry : section.Entries) {
            lines.append(entry.HasValue ? entry.Key + u'=' + entry.Value : entry.Key);
        }
        lines.append(QString());
    }
    return lines;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& name) const
{
    const auto found = FSectionIndex.constFind(FoldName(name));
    // The stored index stays valid because sections are only ever appended, and SetStrings clears
    // the vector and the hash together.
    return found == FSectionIndex.cend() ? nullptr : &FSections[*found];
}

TMemIniFile::TSection& TMemIniFile::SectionForWrite(const QString& name)
{
    const auto found = FSectionIndex.constFind(FoldName(name));
    return found == FSectionIndex.cend() ? AddSection(name) : FSections[*found];
}

TMemIniFile::TSection& TMemIniFile::AddSection(const QString& name)
{
    // The index is the vector size before the push, which is the new section's position. A
    // reference to it lasts only until the next section is added; SetStrings replaces current at
    // each header.
    FSectionIndex.insert(FoldName(name), FSections.size());
    FSections.push_back({name, {}});
    return FSections.back();
}

const TMemIniFile::TEntry* TMemIniFile::FindEntry(const QString& section, const QString& key) const
{
    const TSection* found = FindSection(section);
    if (!found) {
        return nullptr;
    }
    for (const TEntry& entry : found->Entries) {
        // With duplicate keys, including keys merged from a repeated section, the earliest one
        // wins.
        if (entry.HasValue && SameName(entry.Key, key)) {
            return &entry;
        }
    }
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindEntry(section, key) != nullptr;
}

QString TMemIniFile::ReadString(const QString& section, const QString& key,
                                const QString& defaultValue) const
{
    const TEntry* entry = FindEntry(section, key);
    return entry ? entry->Value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const TEntry* entry = FindEntry(section, key);
    int value = 0;
    return entry && ParseInteger(entry->Value, value) ? value : defaultValue;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection& target = SectionForWrite(section);
    for (TEntry& entry : target.Entries) {
        if (entry.HasValue && SameName(entry.Key, key)) {
            // The key takes the caller's spelling, so a change of case is saved.
            entry.Key = key;
            entry.Value = OneLine(value);
            return;
        }
    }
    // A new key goes to the end of its section, which is itself created at the end if missing.
    target.Entries.push_back({key, OneLine(value), true});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

QString TMemIniFile::Text() const
{
    QString text;
    for (const QString& line : GetStrings()) {
        text += line;
        // Every line gets CR LF, including the empty line after the last section.
        text += u"\r\n";
    }
    return text;
}

TMemIniFile::TEncoding TMemIniFile::EncodingFor(const QString& text) const
{
    // Code page 936 would turn a path in another script into question
    // marks; such a file is kept whole as UTF-8 instead.
    if (FEncoding == TEncoding::Ansi && !platform::fitsAnsi(text)) {
        return TEncoding::Utf8;
    }
    return FEncoding;
}

TMemIniFile::TEncoding TMemIniFile::EncodingForWrite() const
{
    return EncodingFor(Text());
}

QByteArray TMemIniFile::ToBytes() const
{
    const QString text = Text();
    return platform::encodeMarkedText(text, EncodingFor(text));
}

void TMemIniFile::UpdateFile()
{
    // A document made by the default constructor has no file name and cannot be saved.
    if (FFileName.isEmpty()) {
        throw std::runtime_error("the settings document is bound to no file");
    }
    // The file is checked again now, so if it has since been removed, writing goes ahead.
    if (FUnreadable && QFileInfo::exists(FFileName)) {
        // What could not be read would be lost for good if written over.
        throw platform::saveError(FFileName, QStringLiteral("原有的文件无法读取，未被覆盖"));
    }
    const QString text = Text();
    const TEncoding encoding = EncodingFor(text);
    platform::writeFileAtomically(FFileName, platform::encodeMarkedText(text, encoding));
    // The encoding is recorded only after the write returns, so a throw leaves it unchanged. Once
    // a save switches to UTF-8, later saves stay in UTF-8.
    FEncoding = encoding;
}
