#include "transform/ScriptConverter.h"

#include <QFile>
#include <Config.hpp>
#include <ConversionChain.hpp>
#include <Conversion.hpp>
#include <Converter.hpp>
#include <DictGroup.hpp>
#include <Exception.hpp>
#include <Lexicon.hpp>
#include <MaxMatchSegmentation.hpp>
#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/MemoryAdvice.h"

namespace {

const char* kConfigFolder = "/usr/share/opencc/";
// Lines are converted in bunches of about this many characters.
constexpr qsizetype kLinesChunk = 1 << 16;

// A group's dictionaries in their order, so the first to hold a key wins.
std::vector<opencc::DictPtr> Members(const opencc::DictPtr& dict)
{
    const auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dict);
    if (!group) {
        return {dict};
    }
    std::vector<opencc::DictPtr> members;
    for (const opencc::DictPtr& member : group->GetDicts()) {
        const std::vector<opencc::DictPtr> inner = Members(member);
        members.insert(members.end(), inner.begin(), inner.end());
    }
    return members;
}

int CodePointLength(QStringView text, qsizetype at)
{
    return at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate() ? 2 : 1;
}

// Whether every key is one character, so no key can reach across the
// boundary between two segments.
bool SingleCharacterKeys(const TPhraseTable::TEntries& entries)
{
    return std::all_of(entries.begin(), entries.end(), [](const auto& entry) {
        return CodePointLength(entry.first, 0) == entry.first.size();
    });
}

TPhraseTable::TEntries EntriesOf(const std::vector<opencc::DictPtr>& members)
{
    TPhraseTable::TEntries entries;
    for (const opencc::DictPtr& dict : members) {
        const opencc::LexiconPtr lexicon = dict->GetLexicon();
        for (size_t i = 0; i < lexicon->Length(); ++i) {
            const opencc::DictEntry* entry = lexicon->At(i);
            QString key = QString::fromStdString(entry->Key());
            QString value = entry->NumValues() == 0 ? key : QString::fromStdString(entry->GetDefault());
            entries.emplace_back(std::move(key), std::move(value));
        }
    }
    return entries;
}

} // namespace

TScriptConverter::TScriptConverter(const QString& configFile)
{
    try {
        opencc::Config config;
        const opencc::ConverterPtr converter = config.NewFromFile(QFile::encodeName(configFile).toStdString());
        const auto segmentation =
            std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(converter->GetSegmentation());
        if (!segmentation) {
            throw std::runtime_error("unsupported segmentation in " + configFile.toStdString());
        }
        // Segments cut where the first step's phrases begin and end anyway
        // when that step matches the segmentation's phrases before single
        // characters; later steps of single characters cannot tell
        // segments apart from lines.
        FSegmentsIrrelevant = true;
        for (const opencc::ConversionPtr& conversion : converter->GetConversionChain()->GetConversions()) {
            const std::vector<opencc::DictPtr> members = Members(conversion->GetDict());
            const TPhraseTable::TEntries entries = EntriesOf(members);
            if (FStages.empty()) {
                FSegmentsIrrelevant = members.front() == segmentation->GetDict() &&
                                      SingleCharacterKeys(EntriesOf({members.begin() + 1, members.end()}));
            } else {
                FSegmentsIrrelevant = FSegmentsIrrelevant && SingleCharacterKeys(entries);
            }
            FStages.emplace_back(entries);
        }
        if (!FSegmentsIrrelevant) {
            FSegmentation.emplace(EntriesOf({segmentation->GetDict()}));
        }
    } catch (const opencc::Exception& e) {
        throw std::runtime_error(std::string("OpenCC: ") + e.what());
    }
}

QString TScriptConverter::ConfigFile(TScript script)
{
    return QString::fromUtf8(kConfigFolder) + QLatin1String(ScriptChoice(script).Key) + QStringLiteral(".json");
}

std::shared_ptr<const TScriptConverter> TScriptConverter::For(TScript script)
{
    if (script == TScript::None) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<TScript, std::shared_ptr<const TScriptConverter>> loaded;
    const std::lock_guard lock(mutex);
    auto& converter = loaded[script];
    if (!converter) {
        converter = std::make_shared<const TScriptConverter>(ConfigFile(script));
        // OpenCC's dictionaries, read to build ours, are freed again at once;
        // their pages would otherwise stay with the reader while it runs.
        platform::returnFreedMemory();
    }
    return converter;
}

QString TScriptConverter::convert(QStringView text) const
{
    QString out;
    TPositionMap::TBuilder map;
    apply(text, out, map);
    return out;
}

bool TScriptConverter::applyChanged(QStringView text, QString& out, TPositionMap::TBuilder& map) const
{
    out.reserve(out.size() + text.size() + text.size() / 64);
    if (FSegmentsIrrelevant) {
        convertLines(text, out, map);
    } else {
        convertSegmented(text, out, map);
    }
    return true;
}

void TScriptConverter::convertLines(QStringView text, QString& out, TPositionMap::TBuilder& map) const
{
    if (FStages.size() == 1) {
        applyStage(FStages.front(), text, out, &map);
        return;
    }
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype lineEnd = text.indexOf(u'\n', std::min(start + kLinesChunk, text.size() - 1));
        const qsizetype end = lineEnd < 0 ? text.size() : lineEnd + 1;
        const QStringView lines = text.mid(start, end - start);
        if (applyChain(lines, out)) {
            map.keep(static_cast<int>(lines.size()));
        } else {
            mapSegment(lines, map);
        }
        start = end;
    }
}

// Every stage in turn over `text`, appended to `out`; whether every match
// kept its length.
bool TScriptConverter::applyChain(QStringView text, QString& out) const
{
    if (FStages.size() == 1) {
        return applyStage(FStages.front(), text, out, nullptr);
    }
    QString current = text.toString();
    QString next;
    bool kept = true;
    for (const TPhraseTable& stage : FStages) {
        next.clear();
        kept = applyStage(stage, current, next, nullptr) && kept;
        std::swap(current, next);
    }
    out += current;
    return kept;
}

// OpenCC first cuts the text into the phrases of the segmentation
// dictionary and the runs between them; every step of the chain then
// matches within one piece at a time, never across two.
void TScriptConverter::convertSegmented(QStringView text, QString& out, TPositionMap::TBuilder& map) const
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    int runStart = 0;
    int at = 0;
    while (at < length) {
        const int matched = FSegmentation->longestMatch(units + at, length - at).Length;
        if (matched == 0) {
            ++at;
            continue;
        }
        if (runStart < at) {
            convertSegment(text.mid(runStart, at - runStart), out, map);
        }
        convertSegment(text.mid(at, matched), out, map);
        at += matched;
        runStart = at;
    }
    if (runStart < length) {
        convertSegment(text.mid(runStart), out, map);
    }
}

void TScriptConverter::convertSegment(QStringView segment, QString& out, TPositionMap::TBuilder& map) const
{
    const qsizetype before = out.size();
    if (applyChain(segment, out)) {
        map.keep(static_cast<int>(segment.size()));
        return;
    }
    const qsizetype shown = out.size() - before;
    if (shown == 0 || segment.isEmpty()) {
        map.add(static_cast<int>(segment.size()), static_cast<int>(shown));
        return;
    }
    mapSegment(segment, map);
}

// Writes straight into the output's storage: the usual match is one
// character for one, and QString's append costs more than the lookup.
bool TScriptConverter::applyStage(const TPhraseTable& stage, QStringView text, QString& out,
                                  TPositionMap::TBuilder* map, std::vector<TPiece>* pieces)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    const qsizetype base = out.size();
    qsizetype capacity = length + 16;
    out.resize(base + capacity);
    auto* written = reinterpret_cast<char16_t*>(out.data()) + base;
    qsizetype count = 0;
    bool kept = true;
    int mappedTo = 0;
    for (int at = 0; at < length;) {
        const TPhraseTable::TMatch match = stage.longestMatch(units + at, length - at);
        if (match.Length == 0) {
            written[count++] = units[at];
            if (pieces) {
                pieces->push_back({1, 1});
            }
            ++at;
            continue;
        }
        const int shown = static_cast<int>(match.Value.size());
        if (count + shown + (length - at) > capacity) {
            capacity = 2 * capacity + shown;
            out.resize(base + capacity);
            written = reinterpret_cast<char16_t*>(out.data()) + base;
        }
        std::copy_n(reinterpret_cast<const char16_t*>(match.Value.utf16()), shown, written + count);
        count += shown;
        if (shown != match.Length) {
            kept = false;
            if (map) {
                map->keep(at - mappedTo);
                map->add(match.Length, shown);
                mappedTo = at + match.Length;
            }
        }
        if (pieces) {
            pieces->push_back({match.Length, shown});
        }
        at += match.Length;
    }
    out.resize(base + count);
    if (map) {
        map->keep(length - mappedTo);
    }
    return kept;
}

// The rare piece whose length changed: positions are lined up where every
// step of the chain had a boundary, so only the changed matches blur.
void TScriptConverter::mapSegment(QStringView segment, TPositionMap::TBuilder& map) const
{
    // Pairs of (offset in the segment, offset in the current text) that are
    // boundaries in every step so far.
    std::vector<TPiece> aligned;
    QString current = segment.toString();
    bool first = true;
    for (const TPhraseTable& stage : FStages) {
        std::vector<TPiece> pieces;
        QString next;
        applyStage(stage, current, next, nullptr, &pieces);
        std::vector<TPiece> boundaries{{0, 0}};
        for (const TPiece& piece : pieces) {
            boundaries.push_back({boundaries.back().Source + piece.Source, boundaries.back().Shown + piece.Shown});
        }
        if (first) {
            aligned = std::move(boundaries);
            first = false;
        } else {
            std::vector<TPiece> kept;
            size_t b = 0;
            for (const TPiece& pair : aligned) {
                while (b < boundaries.size() && boundaries[b].Source < pair.Shown) {
                    ++b;
                }
                if (b < boundaries.size() && boundaries[b].Source == pair.Shown) {
                    kept.push_back({pair.Source, boundaries[b].Shown});
                }
            }
            aligned = std::move(kept);
        }
        current = std::move(next);
    }
    for (size_t i = 1; i < aligned.size(); ++i) {
        map.add(aligned[i].Source - aligned[i - 1].Source, aligned[i].Shown - aligned[i - 1].Shown);
    }
}
