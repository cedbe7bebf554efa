#include "reader/HandOverQueue.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/widgets/Modal.h"
#include "reader/ProductConstants.h"

namespace {

// Programs started together arrive within this of each other.
constexpr int kQuietMs = 250;
// A steady stream is still delivered this often.
constexpr int kMostGatherMs = 1000;
// How often a box that is open is looked at again.
constexpr int kModalPollMs = 100;

} // namespace

THandOverQueue::THandOverQueue(QObject* parent)
    : QObject(parent)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &THandOverQueue::Deliver);
}

// Judged as it arrives, so a flood of names costs a few lines of memory.
void THandOverQueue::Add(const QString& name)
{
    if (!FWaiting) {
        FWaiting = true;
        FSinceFirst.start();
    }
    if (!name.isEmpty()) {
        const QFileInfo file(name);
        if (file.isFile()) {
            FLastBook = name;
        } else if (FRefused.size() < MaxListed) {
            FRefused << name + (file.exists() ? NotRegularFileSuffix : MissingFileSuffix);
        } else {
            ++FMoreRefused;
        }
    }
    FTimer.start(int(std::clamp<qint64>(kMostGatherMs - FSinceFirst.elapsed(), 0, kQuietMs)));
}

void THandOverQueue::Deliver()
{
    if (platform::modalOpen()) {
        FTimer.start(kModalPollMs);
        return;
    }
    const QString book = FLastBook;
    QStringList refused = FRefused;
    if (FMoreRefused > 0) {
        refused << QStringLiteral("……以及另外 %1 个文件").arg(FMoreRefused);
    }
    Clear();
    // The book first, so the box stands over the book it did not replace.
    emit OpenRequested(book);
    if (!refused.isEmpty()) {
        emit Refused(refused.join(u'\n'));
    }
}

void THandOverQueue::Clear()
{
    FWaiting = false;
    FLastBook.clear();
    FRefused.clear();
    FMoreRefused = 0;
}
