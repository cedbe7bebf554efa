#pragma once

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// Fills part of a menu with items made at run time (recent files,
// bookmarks) and takes them out again, leaving the menu's fixed items alone.
// The target is either a popup menu, whose top-level items get the new
// ones, or a menu item (a QAction carrying a submenu), whose submenu gets
// them. The component never shows a menu itself.
class TArxDynamicMenu : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TArxDynamicMenu(QObject* Owner = nullptr);
    ~TArxDynamicMenu() override;

    // Raise OnLoad / OnSave with this component, if assigned.
    void Load();
    void Save();

    // Appends a new item at the end of the target and records it. Without a
    // target the item is recorded but no menu shows it.
    QAction* Add(const QString& Caption);
    // A new item owned by the current target (or by this component when
    // there is none), showing Caption and calling OnMenuClick.
    QAction* CreateMenuItem(const QString& Caption);
    // Takes the recorded items out of the target and forgets them.
    void Clear();
    int GetCount() const;
    // Position of the Index-th recorded item in its menu; throws
    // std::out_of_range for an index outside 0 .. GetCount() - 1.
    int GetMenuIndex(int Index) const;

    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Menu);
    QAction* MenuItem() const { return FMenuItem; }
    void SetMenuItem(QAction* Item);

    const TNotifyEvent& OnMenuClick() const { return FOnMenuClick; }
    // Existing items call the new handler from now on.
    void SetOnMenuClick(TNotifyEvent Handler);
    const TNotifyEvent& OnLoad() const { return FOnLoad; }
    void SetOnLoad(TNotifyEvent Handler) { FOnLoad = std::move(Handler); }
    const TNotifyEvent& OnSave() const { return FOnSave; }
    void SetOnSave(TNotifyEvent Handler) { FOnSave = std::move(Handler); }

    // The caption an item was made with, exactly as given to Add. Qt would
    // read "&" in the shown text as a mnemonic, so the shown text is escaped
    // and click handlers take the caption from here.
    static QString Caption(const QAction* Item);

private:
    QMenu* TargetMenu() const;
    // Exactly one of Menu and Item is set, or neither; Target is that one.
    void ReplaceTarget(QMenu* Menu, QAction* Item, QObject* Target);
    void TargetDestroyed(QObject* Target);
    void ItemClicked(QAction* Item);

    QPointer<QMenu> FPopupMenu;
    QPointer<QAction> FMenuItem;
    QPointer<QObject> FItemOwner;
    // The items die with their owner, so the list holds weak pointers and
    // drops the ones that are gone.
    QList<QPointer<QAction>> FMenuItems;
    TNotifyEvent FOnMenuClick;
    TNotifyEvent FOnLoad;
    TNotifyEvent FOnSave;
};
