#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>

// Every place a text occurs in a book, letter case ignored as the find
// dialog ignores it, overlapping occurrences included. Hits are handed out
// in batches while the search runs, so a reader sees the first ones at once
// in a book of millions of characters.
class TTextSearch {
public:
    // Receives the positions found since the last call, in text order.
    using Batch = std::function<void(const QList<int>& positions)>;

    // The first batch goes out with the first hit; later ones once
    // BatchInterval milliseconds have passed, and the rest at the end.
    static constexpr int BatchInterval = 50;

    // Returns false when `cancel` stopped it; batches delivered until then
    // stand.
    static bool FindAll(QStringView text, const QString& what, const Batch& batch,
                        const std::atomic<bool>* cancel = nullptr);

    // True when no character of `what` has another case form that could
    // match, as with Chinese text: a plain search then finds the same.
    static bool IsCaseless(QStringView what);
};
