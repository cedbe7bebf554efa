#include "view/text/ChapterRules.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "platform/AtomicFile.h"

namespace {

// Files larger than this are not rules but a mistake; reading them whole
// would only cost memory.
constexpr qint64 kMaxRulesFileSize = 1024 * 1024;

// A user's pattern may backtrack without end on some line ("(a+)+$"), and
// PCRE's own limit lets each such line take a good part of a second: a book
// of many lines would be scanned for hours. Every pattern gets this limit in
// front, far more than a heading of 40 characters needs; a line that would
// take longer simply does not match.
const QString kMatchLimit = QStringLiteral("(*LIMIT_MATCH=100000)");

const char kDefaultRules[] = R"(# 章节规则：每行一条，格式为“名称 = 正则表达式”，以 # 开头的行是注释。
# 阅读器按顺序试用各条规则，第一条找到至少两个标题的规则用于这本书。
# 正则表达式作用于去掉首尾空白的一行文字；超过 40 个字的行不算标题，
# 一本书里每五行就有一行以上符合的规则也不用。
第N章 = ^(第[\s0-9０-９零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟]{1,12}[章回节卷集部篇]|(序章|序言|楔子|引子|前言|终章|尾声|后记|大结局|完本感言)([\s:：、.·—-]|$)|番外)
Chapter N = (?i)^(chapter|chap\.?)\s*([0-9]{1,5}|[ivxlc]{1,8})\b
卷N章N = ^[卷章节回][\s0-9０-９零〇一二两三四五六七八九十百千万]{1,12}([\s:：、.·—-]|$)
数字标题 = ^[0-9０-９]{1,5}\s*[、.．]\s*\S
中文数字标题 = ^[零〇一二两三四五六七八九十百千]{1,8}\s*、\s*\S
)";

QString FileError(const QString& fileName, const QString& reason)
{
    return QStringLiteral("章节规则文件 %1 %2，已改用默认规则。").arg(fileName, reason);
}

} // namespace

QString TChapterRules::DefaultText()
{
    return QString::fromUtf8(kDefaultRules);
}

TChapterRules TChapterRules::Defaults()
{
    return Parse(DefaultText());
}

TChapterRules TChapterRules::Parse(const QString& text)
{
    TChapterRules result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? QString() : line.left(equals).trimmed();
        const QString pattern = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        const QString where = QStringLiteral("第 %1 行").arg(i + 1);
        if (name.isEmpty() || pattern.isEmpty()) {
            result.Errors << QStringLiteral("章节规则%1不是“名称 = 正则表达式”：%2").arg(where, line);
            continue;
        }
        QRegularExpression regex(kMatchLimit + pattern);
        if (!regex.isValid()) {
            result.Errors << QStringLiteral("章节规则“%1”（%2）有错：%3（第 %4 个字符）")
                                 .arg(name, where, regex.errorString())
                                 .arg(regex.patternErrorOffset() - kMatchLimit.size() + 1);
            continue;
        }
        regex.optimize();
        result.Rules.append({name, regex});
    }
    return result;
}

TChapterRules TChapterRules::Load(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        try {
            platform::writeFileAtomically(fileName, DefaultText().toUtf8());
        } catch (const std::exception&) {
            // The defaults serve this session; the next one tries again.
        }
        return Defaults();
    }
    QFile file(fileName);
    if (!info.isFile() || info.size() > kMaxRulesFileSize || !file.open(QIODevice::ReadOnly)) {
        TChapterRules result = Defaults();
        result.Errors << FileError(fileName, QStringLiteral("无法读取"));
        return result;
    }
    return Parse(QString::fromUtf8(file.read(kMaxRulesFileSize)));
}
