#include "view/text/TextSearch.h"

#include <QElapsedTimer>
#include <QStringMatcher>

namespace {

// The text between two looks at the cancel flag and the clock.
constexpr qsizetype kSliceLength = 256 * 1024;

// Characters no other character folds to, and that fold to nothing else:
// digits, ASCII punctuation, and the CJK, kana, hangul and Yi blocks. The
// rest (letters, and the Kelvin sign that folds to k) need the full fold.
bool HasNoCaseForms(char16_t c)
{
    if (c < 0x80) {
        return !((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
    }
    return (c >= 0x2E80 && c < 0xA640) || (c >= 0xAC00 && c < 0xD800) || (c >= 0xF900 && c < 0xFB00)
        || (c >= 0xFF00 && c < 0xFF21) || (c >= 0xFF3B && c < 0xFF41) || (c >= 0xFF5B && c < 0xFFF0);
}

} // namespace

bool TTextSearch::IsCaseless(QStringView what)
{
    for (QChar c : what) {
        if (!HasNoCaseForms(c.unicode())) {
            return false;
        }
    }
    return true;
}

bool TTextSearch::FindAll(QStringView text, const QString& what, const Batch& batch,
                          const std::atomic<bool>* cancel)
{
    if (what.isEmpty()) {
        return true;
    }
    const QStringMatcher matcher(what, IsCaseless(what) ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QList<int> pending;
    bool anySent = false;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    const auto send = [&] {
        if (!pending.isEmpty()) {
            batch(pending);
            pending.clear();
            anySent = true;
        }
        sinceBatch.restart();
    };
    qsizetype from = 0;
    while (from < text.size()) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        // A slice reaches what.size() - 1 characters into the next one, so
        // a hit across the boundary is found, and only once: it starts
        // inside this slice.
        const qsizetype sliceEnd = std::min(text.size(), from + kSliceLength);
        const QStringView slice = text.sliced(from, std::min(text.size(), sliceEnd + what.size() - 1) - from);
        for (qsizetype at = matcher.indexIn(slice); at >= 0 && at < sliceEnd - from;
             at = matcher.indexIn(slice, at + 1)) {
            pending.append(static_cast<int>(from + at));
            if (!anySent) {
                send();
            }
        }
        if (sinceBatch.elapsed() >= BatchInterval) {
            send();
        }
        from = sliceEnd;
    }
    send();
    return true;
}
