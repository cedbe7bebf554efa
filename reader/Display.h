#pragma once

#include <memory>

#include "platform/widgets/Font.h"

class QScrollBar;
class QWidget;
class QTimer;
class TColorDialog;
class TConfig;
class TFontDialog;
class TTextView;

// How the book is shown: font, colours and the two automatic modes
// (continuous scrolling and timed page turning), with the settings kept in
// Config.ini and saved as soon as the user confirms a change.
class TDisplay {
public:
    TDisplay();
    ~TDisplay();
    TDisplay(const TDisplay&) = delete;
    TDisplay& operator=(const TDisplay&) = delete;

    // Assigned by the owner before LoadSettings; none of them is owned.
    TTextView* FView = nullptr;
    TFontDialog* FFontDialog = nullptr;
    TColorDialog* FColorDialog = nullptr;
    QScrollBar* FScrollBar = nullptr;
    // Read by the owner to show them in its period fields.
    int FScrollTime = 0;
    int FPageTime = 0;

    void SetScrollTimer(QTimer* timer);
    void SetPageTimer(QTimer* timer);

    void LoadSettings();
    void SaveSettings();

    void ChooseFont();
    void ChooseFontColor();
    void ChooseBackColor();

    void SetFont(const TFont& font);
    void SetFontColor(int color);
    int GetFontColor() const;
    void SetBackColor(int color);
    const TFont& GetFont() const { return FFont; }
    int GetBackColor() const { return FBackColor; }

    // 0 stops both timers, 1 scrolls, 2 turns pages.
    void SetAutoMode(int mode);
    int GetAutoMode() const { return FAutoMode; }
    void SetScrollTime(int ms);
    void SetPageTime(int seconds);

    void ScrollTimerTick();
    void PageTimerTick();

private:
    void ApplyTimers();
    void ApplyScrollTimer();
    void ApplyPageTimer();
    QWidget* DialogParent() const;

    TFont FFont;
    int FBackColor = 0xFFFFFF;
    std::unique_ptr<TConfig> FConfig;
    QTimer* FScrollTimer = nullptr;
    QTimer* FPageTimer = nullptr;
    int FAutoMode = 0;
};
