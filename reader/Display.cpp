/*
 * Holds the reader's display state (font, colours, automatic mode and its two periods) and pushes
 * each change to the text view and the two timers. Settings move between TDisplay and TConfig only
 * in LoadSettings and SaveSettings, and each accepted dialog choice is saved at once. Scroll mode
 * drives the scroll timer, which moves the scroll bar one step per tick; page mode drives the page
 * timer, which presses Page Down on the view; any other mode stops both.
 */
#include "reader/Display.h"

#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "arx/widgets/Arxbaseui.h"
#include "platform/widgets/ColorDialog.h"
#include "platform/widgets/FontDialog.h"
#include "reader/Config.h"
#include "view/TextView.h"

namespace {

constexpr unsigned short kPageDownKey = 34;
constexpr int kModeScroll = 1;
constexpr int kModePage = 2;

// A timer with period 0 must stay silent, where Qt would fire it as fast as
// it can.
void ApplyTimer(QTimer* timer, bool enabled, int intervalMs)
{
    if (!timer) {
        return;
    }
    if (enabled && intervalMs > 0) {
        timer->start(intervalMs);
    } else {
        timer->stop();
        // The period is still stored, clamped at zero, so the timer keeps the configured value
        // while stopped.
        timer->setInterval(intervalMs > 0 ? intervalMs : 0);
    }
}

} // namespace

TDisplay::TDisplay()
    : FConfig(std::make_unique<TConfig>())
{
}

TDisplay::~TDisplay() = default;

void TDisplay::SetScrollTimer(QTimer* timer)
{
    FScrollTimer = timer;
    // The connection's context is the timer itself, so it ends when the timer is destroyed.
    QObject::connect(timer, &QTimer::timeout, timer, [this] { ScrollTimerTick(); });
}

void TDisplay::SetPageTimer(QTimer* timer)
{
    FPageTimer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [this] { PageTimerTick(); });
}

void TDisplay::LoadSettings()
{
    FConfig->LoadConfig();
    // Each setter runs after loading, so the view and the timers take the loaded values, not only
    // the fields.
    SetFont(FConfig->FFont);
    SetBackColor(FConfig->FBackColor);
    SetScrollTime(FConfig->FScrollTime);
    SetPageTime(FConfig->FPageTime);
}

void TDisplay::SaveSettings()
{
    FConfig->FFont = FFont;
    FConfig->FBackColor = FBackColor;
    FConfig->FScrollTime = FScrollTime;
    FConfig->FPageTime = FPageTime;
    FConfig->SaveConfig();
}

QWidget* TDisplay::DialogParent() const
{
    return FView ? FView->widget()->window() : nullptr;
}

void TDisplay::ChooseFont()
{
    FFontDialog->Font = FFont;
    if (!FFontDialog->Execute(DialogParent())) {
        return;
    }
    SetFont(FFontDialog->Font);
    SaveSettings();
}

void TDisplay::ChooseFontColor()
{
    FColorDialog->Color = GetFontColor();
    if (!FColorDialog->Execute(DialogParent())) {
        return;
    }
    SetFontColor(FColorDialog->Color);
    SaveSettings();
}

void TDisplay::ChooseBackColor()
{
    FColorDialog->Color = FBackColor;
    if (!FColorDialog->Execute(DialogParent())) {
        return;
    }
    SetBackColor(FColorDialog->Color);
    SaveSettings();
}

void TDisplay::SetFont(const TFont& font)
{
    FFont = font;
    if (FView) {
        FView->setViewFont(font.Font());
        FView->setFontColor(ColorFromBgr(font.Color()));
    }
}

void TDisplay::SetFontColor(int color)
{
    FFont.SetColor(color);
    if (FView) {
        FView->setFontColor(ColorFromBgr(color));
    }
}

int TDisplay::GetFontColor() const
{
    return FFont.Color();
}

void TDisplay::SetBackColor(int color)
{
    FBackColor = color;
    if (FView) {
        FView->setBackColor(ColorFromBgr(color));
    }
}

void TDisplay::SetAutoMode(int mode)
{
    // Any mode other than scroll or page is stored as 0, which stops both timers.
    FAutoMode = (mode == kModeScroll || mode == kModePage) ? mode : 0;
    ApplyTimers();
}

void TDisplay::SetScrollTime(int ms)
{
    FScrollTime = ms;
    ApplyScrollTimer();
}

void TDisplay::SetPageTime(int seconds)
{
    FPageTime = seconds;
    ApplyPageTimer();
}

void TDisplay::ApplyTimers()
{
    ApplyScrollTimer();
    ApplyPageTimer();
}

void TDisplay::ApplyScrollTimer()
{
    ApplyTimer(FScrollTimer, FAutoMode == kModeScroll, FScrollTime);
}

void TDisplay::ApplyPageTimer()
{
    // PageTime is in seconds; the product is computed in 64 bits and capped at the int maximum, so
    // 3,000,000 s gives 2,147,483,647 ms instead of overflowing.
    const qint64 ms = std::min<qint64>(qint64(FPageTime) * 1000, std::numeric_limits<int>::max());
    ApplyTimer(FPageTimer, FAutoMode == kModePage, static_cast<int>(ms));
}

void TDisplay::ScrollTimerTick()
{
    if (FScrollBar) {
        // QScrollBar clamps to its range, so at the end of the book the
        // ticks simply have no effect.
        FScrollBar->setValue(FScrollBar->value() + 1);
    }
}

void TDisplay::PageTimerTick()
{
    if (FView) {
        arx::VKeyPress(FView->keyTarget(), kPageDownKey);
    }
}
