#pragma once

#include <QObject>
#include <QString>

#include "paging/PagingSettings.h"

class QAction;
class QComboBox;
class TBookChapters;
class TPagedView;
class TTextView;

// Puts the reader's choice of scroll or pages on the view and keeps it:
// 阅读方式 with 翻页动画 and 章节另起一页 on the display page's menu, the chapters as
// page breaks and page numbers, and the page within the chapter on the
// status line. Auto-scroll means nothing on pages, so it is not offered
// there; the timed page turn goes on turning pages.
class TPagingController : public QObject {
    Q_OBJECT
public:
    // The entry of the automatic-display selector that scrolls.
    static constexpr int AutoScrollEntry = 1;

    struct TParts {
        TTextView* View;
        TBookChapters* Chapters;
        // 滚动, 单页 and 双页, checkable, in this order.
        QAction* Modes[3];
        QAction* Animation;
        QAction* ChapterBreaks;
        QComboBox* AutoDisplay;
        QString SettingsFile;
    };

    TPagingController(const TParts& parts, QObject* parent);

    const TPagingSettings& Settings() const { return FSettings; }
    void SetMode(TPageMode mode);
    void SetAnimation(bool on);
    void SetChapterBreaks(bool on);
    // "本章 3/12 页" while pages are shown, with "…" for what is still being
    // counted; empty while the book scrolls.
    QString PageText() const;

signals:
    // The page on show or its number changed.
    void PageChanged();
    // Pages came while the book scrolled by itself; the scrolling stops.
    void ScrollingUnavailable();

private:
    // A choice made: applied and kept.
    template <typename Value>
    void Choose(Value TPagingSettings::*setting, Value value);
    void Apply();
    void ShowChoices();
    void FollowChapters();
    void Save();

    TParts FParts;
    TPagedView* FView;
    TPagingSettings FSettings;
};
