#include "arx/net/widgets/Arxadimage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <atomic>

#include "arx/Arxbase.h"
#include "arx/Arxthread.h"
#include "arx/net/Arxadimagedates.h"
#include "arx/widgets/Arxbaseui.h"

// What a load shares with the control: the list it builds and its two
// flags. Owned jointly by the control and the worker, so either may end
// first. The worker fills the list before it publishes Loaded (release);
// the control reads the list only after seeing Loaded (acquire).
struct TArxAdImage::TLoad {
    TArxAdImageDates Dates;
    std::atomic<bool> Loading{true};
    std::atomic<bool> Loaded{false};
};

TArxAdImage::TArxAdImage(QWidget* owner)
    : QWidget(owner)
    , FAdTimer(new QTimer(this))
{
    resize(220, 60);
    setCursor(Qt::PointingHandCursor);
    setVisible(false);
    FAdTimer->setInterval(FFirstDelay);
    connect(FAdTimer, &QTimer::timeout, this, [this] { AdTimerTimer(); });
}

TArxAdImage::~TArxAdImage()
{
    if (FLoad) {
        FLoad->Dates.Cancel();
    }
}

void TArxAdImage::SetAdInterval(int Value)
{
    if (Value == FAdInterval) {
        return;
    }
    FAdTimer->setInterval(Value);
    FAdInterval = Value;
}

void TArxAdImage::SetAdUrl(const QString& Value)
{
    FAdUrl = Value;
}

bool TArxAdImage::Loading() const
{
    return FLoad && FLoad->Loading.load(std::memory_order_acquire);
}

bool TArxAdImage::Loaded() const
{
    return FShown || (FLoad && FLoad->Loaded.load(std::memory_order_acquire));
}

const TArxAdImageDates* TArxAdImage::Dates() const
{
    return FShown ? &FShown->Dates : nullptr;
}

void TArxAdImage::Execute()
{
    FAdTimer->stop();
    FAdTimer->setInterval(FFirstDelay);
    FAdTimer->start();
    if (Loading()) {
        return;
    }
    // Marked as loading before any thread exists, so that two quick calls
    // never start two loads.
    auto load = std::make_shared<TLoad>();
    load->Dates.AdUrl = FAdUrl;
    FLoad = load;
    if (!MultThread) {
        AdThread(*load);
        return;
    }
    try {
        CreateArxThread([load] { AdThread(*load); }, false);
    } catch (...) {
        load->Loading.store(false, std::memory_order_release);
        throw;
    }
}

void TArxAdImage::AdThread(TLoad& Load)
{
    // Loading ends however the load does, so the banner never waits for
    // a load that is gone.
    struct TLoadingEnds {
        TLoad& Load;
        ~TLoadingEnds() { Load.Loading.store(false, std::memory_order_release); }
    } ends{Load};
    Load.Dates.Execute();
    if (Load.Dates.GetCount() > 0) {
        Load.Loaded.store(true, std::memory_order_release);
    }
}

void TArxAdImage::AdoptFinishedLoad()
{
    if (FLoad && FLoad != FShown && FLoad->Loaded.load(std::memory_order_acquire)) {
        FShown = FLoad;
    }
}

void TArxAdImage::AdTimerTimer()
{
    AdoptFinishedLoad();
    if (!FShown) {
        return;
    }
    if (FFirstShow) {
        setVisible(true);
        FAdTimer->stop();
        FAdTimer->setInterval(FAdInterval);
        FAdTimer->start();
        FFirstShow = false;
    }
    const int count = FShown->Dates.GetCount();
    FPosition = static_cast<qint16>(FPosition < count - 1 ? FPosition + 1 : 0);
    FPicture = FShown->Dates.GetItem(FPosition)->Picture;
    update();
}

void TArxAdImage::Click()
{
    if (!FShown || FPosition < 0 || FPosition >= FShown->Dates.GetCount()) {
        return;
    }
    // The address comes from the network: only a web page may be opened,
    // never a local file or a program.
    const QString link = FShown->Dates.GetItem(FPosition)->AdDate->link_url;
    if (arx::IsWebAddress(link)) {
        arx::ShellOpen(link);
    }
}

void TArxAdImage::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize size = FPicture.size();
    if (!Proportional) {
        size = this->size();
    } else if (size.width() > width() || size.height() > height()) {
        size.scale(this->size(), Qt::KeepAspectRatio);
    }
    painter.drawImage(QRect(QPoint(0, 0), size), FPicture);
}

void TArxAdImage::mousePressEvent(QMouseEvent* event)
{
    FPressed = event->button() == Qt::LeftButton;
}

void TArxAdImage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click) {
        Click();
    }
}
