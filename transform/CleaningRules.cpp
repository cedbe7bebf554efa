#include "transform/CleaningRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "transform/CleaningStep.h"

namespace {

// What a reader who opens the file to edit it by hand needs to know.
const char kHeader[] = "# 净化规则：打开“净化”时，开关为 on 的规则按顺序用于正在看的书，\n"
                       "# 只改显示的文字，不改书的文件。\n"
                       "# 规则按简体字写：书要转成繁体时先净化再转换，转成简体时先转换再净化。\n"
                       "# 每行一条规则，各项之间用 Tab 分开：开关(on/off)、名称、正则表达式、替换为（可空）。\n"
                       "# 替换为留空或省去时，删去匹配到的文字。\n"
                       "# 正则表达式用 PCRE2 的写法，^ 和 $ 是每一行的行首和行尾。\n"
                       "# 替换为里，$1 到 $9 是第 1 到第 9 对括号匹配到的文字，\n"
                       "# $0 是整个匹配，$$ 是 $ 本身，\\n 是换行，\\t 是 Tab，\\\\ 是 \\ 本身。\n"
                       "# 以 # 开头的行是说明，空行也不算规则；写错的行会被跳过，并告诉你在第几行。\n"
                       "\n";

struct TDefaultRule {
    const char* Note;
    const char* Name;
    const char* Pattern;
    const char* Replacement;
};

// Runs of blank lines are counted first, on the text as the file has it:
// the book is cleaned in stretches cut only before a line that is not
// blank, and a line another rule removes could be where one was cut. A
// blank line is one the cutting sees as blank too.
const TDefaultRule kDefaultRules[] = {
    {nullptr, "多余空行", R"(^(?<!\r)[ \t\r\x{3000}]*?(\r?\n)(?:[ \t\r\x{3000}]*+\n){2,})", "$1"},
    {nullptr, "不可见字符", R"([\x{200B}-\x{200D}\x{2060}\x{FEFF}\x{00AD}]+)", ""},
    // Short lines only: a paragraph of the story that happens to hold such
    // words is longer than any advertisement. Matching every word at every
    // character is slow, so a line must first hold one character of some
    // word, found in a single look along it.
    {"# 网址和广告行：开头的 (?=.*?[…]) 只让含有这对方括号里某个字的行往下比，好让净化快些；\n"
     "# 加新的词时，也把这个词里的一个字加进这对方括号里。\n",
     "网址和广告行",
     R"((?i)^(?!.{101})(?=.*?[站阁顶网章更弹广阅载签首秒户a-z0-9ａ-ｚ０-９/-]))"
     R"([^\r\n]*?(?:https?://|[wｗ]{3}[ 　]?[.．。])"
     R"(|[a-z0-9ａ-ｚ０-９-][ 　]?[.．。][ 　]?)"
     R"((?:com|net|org|cc|la|info|cn|ｃｏｍ|ｎｅｔ|ｏｒｇ|ｃｃ|ｌａ|ｉｎｆｏ|ｃｎ)(?![a-zａ-ｚ]))"
     R"(|记住本站|本站(?:域名|地址|网址)|一秒记住|笔趣阁|顶点小说|八一中文网)"
     R"(|最新章节|最快更新|更新最快|无弹窗|无广告|免费阅读|手机阅读|手机版阅读|全文阅读)"
     R"(|txt(?:全集)?下载|全集下载|手机用户请|请收藏本站|加入书签|章节错误)"
     R"(|本书首发|首发(?:网站|地址|域名|网址)|(?:中文网|小说网|文学网)首发)[^\r\n]*(?:\r?\n)?)",
     ""},
    // Only lines that hold the note are looked into, which spares trying
    // it at every character of the book.
    {nullptr, "本章未完提示",
     R"(^(?=[^\r\n]*?本章尚?未完)(?:[ \t\x{3000}]*(?<note>[-－—─=>＞》→]*[(（【［\[<＜]?本章尚?未完结?)"
     R"([ \x{3000},，.。!！、:：~～]*请?(?:点击|点)?[【\[]?(?:下一?页|翻页)[】\]]?(?:继续阅读|继续)?[)）】］\]>＞》]?)"
     R"([-－—─=>＞》→.。!！…]*)[ \t\x{3000}]*(?:\r?\n|$)|[^\r\n]*?\K(?&note)))",
     ""},
};

QByteArray DefaultFile()
{
    QByteArray file(kHeader);
    for (const TDefaultRule& rule : kDefaultRules) {
        if (rule.Note) {
            file += rule.Note;
        }
        file += QByteArray("on\t") + rule.Name + '\t' + rule.Pattern;
        if (*rule.Replacement) {
            file += QByteArray("\t") + rule.Replacement;
        }
        file += '\n';
    }
    return file;
}

QString WithoutBom(QString line)
{
    if (line.startsWith(QChar(0xFEFF))) {
        line.remove(0, 1);
    }
    return line;
}

// A line as the file holds it, read into a rule when it is one, without
// looking at its pattern.
struct TLine {
    enum class TKind { Note, Rule, Broken };
    TKind Kind = TKind::Note;
    TCleaningRule Rule;
    QString Message;
};

TLine Broken(const QString& message)
{
    return {TLine::TKind::Broken, {}, message};
}

TLine ReadLine(const QByteArray& bytes, int number)
{
    QString line = WithoutBom(QString::fromUtf8(bytes));
    if (line.endsWith(u'\r')) {
        line.chop(1);
    }
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) {
        return {};
    }
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 3 || fields.size() > 4) {
        return Broken(QStringLiteral("应有 3 或 4 项（开关、名称、正则表达式、替换为），用 Tab 分开，这一行有 %1 项")
                          .arg(fields.size()));
    }
    const QString state = fields[0].trimmed().toLower();
    if (state != u"on" && state != u"off") {
        return Broken(QStringLiteral("开关应为 on 或 off，这一行是“%1”").arg(fields[0]));
    }
    TCleaningRule rule{fields[1].trimmed(), fields[2], fields.value(3), state == u"on", number};
    if (rule.Name.isEmpty()) {
        return Broken(QStringLiteral("没有名称"));
    }
    if (rule.Pattern.isEmpty()) {
        return Broken(QStringLiteral("没有正则表达式"));
    }
    return {TLine::TKind::Rule, rule, {}};
}

// A rule whose pattern does not compile is broken too.
TLine CheckedLine(const QByteArray& bytes, int number)
{
    TLine line = ReadLine(bytes, number);
    if (line.Kind == TLine::TKind::Rule) {
        try {
            TCleaningStep check(line.Rule);
        } catch (const std::runtime_error& e) {
            return Broken(QString::fromUtf8(e.what()));
        }
    }
    return line;
}

TCleaningRules Parse(const QByteArray& file)
{
    TCleaningRules rules;
    const QList<QByteArray> lines = file.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = int(i + 1);
        TLine line = CheckedLine(lines[i], number);
        if (line.Kind == TLine::TKind::Rule) {
            rules.Rules.push_back(std::move(line.Rule));
        } else if (line.Kind == TLine::TKind::Broken) {
            rules.Broken.push_back({number, line.Message});
        }
    }
    return rules;
}

// The line holding `rule`: the one it was read from when that still holds
// it, else the first one free that does, since the file may have been
// edited meanwhile; -1 when it holds the rule no more.
qsizetype LineOf(const TCleaningRule& rule, const QList<QByteArray>& lines, const std::vector<bool>& taken)
{
    const auto holds = [&](qsizetype i) {
        if (taken[size_t(i)]) {
            return false;
        }
        const TLine line = ReadLine(lines[i], int(i + 1));
        return line.Kind == TLine::TKind::Rule && line.Rule.Name == rule.Name &&
               line.Rule.Pattern == rule.Pattern && line.Rule.Replacement == rule.Replacement;
    };
    if (rule.Line > 0 && rule.Line <= lines.size() && holds(rule.Line - 1)) {
        return rule.Line - 1;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (holds(i)) {
            return i;
        }
    }
    return -1;
}

// Only the word of the switch changes; the spaces around it stay.
QByteArray WithSwitch(QByteArray line, bool on)
{
    const qsizetype start = line.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const QString field = QString::fromUtf8(line.mid(start, line.indexOf('\t') - start));
    const QString word = field.trimmed();
    if ((word.toLower() == u"on") == on) {
        return line;
    }
    const qsizetype wordStart = start + field.left(field.indexOf(word)).toUtf8().size();
    return line.replace(wordStart, word.toUtf8().size(), on ? "on" : "off");
}

QByteArray ReadFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        return DefaultFile();
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw platform::saveError(fileName, file.errorString());
    }
    return file.readAll();
}

} // namespace

TCleaningRules TCleaningRules::Defaults()
{
    TCleaningRules rules = Parse(DefaultFile());
    for (TCleaningRule& rule : rules.Rules) {
        rule.Line = 0;
    }
    return rules;
}

TCleaningRules TCleaningRules::Load(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        const QByteArray file = DefaultFile();
        platform::writeFileAtomically(fileName, file);
        return Parse(file);
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TCleaningRules rules = Defaults();
        rules.Broken.push_back(
            {0, QStringLiteral("无法读取 %1：%2").arg(QDir::toNativeSeparators(fileName), file.errorString())});
        return rules;
    }
    return Parse(file.readAll());
}

void TCleaningRules::SaveSwitches(const QString& fileName) const
{
    const QByteArray file = ReadFile(fileName);
    QList<QByteArray> lines = file.split('\n');
    std::vector<bool> taken(size_t(lines.size()));
    for (const TCleaningRule& rule : Rules) {
        const qsizetype at = LineOf(rule, lines, taken);
        if (at >= 0) {
            taken[size_t(at)] = true;
            lines[at] = WithSwitch(lines[at], rule.Enabled);
        }
    }
    const QByteArray saved = lines.join('\n');
    if (saved != file || !QFileInfo::exists(fileName)) {
        platform::writeFileAtomically(fileName, saved);
    }
}
