/*
 * Exercises TArxDynamicMenu, which adds items after the fixed entries of a target (either a popup
 * menu or a menu item's submenu), keeps track of only its own items and reports Load, Save and
 * clicks through callbacks. Load and Save pass the component itself as sender; a click passes the
 * triggered QAction, from which Caption recovers the exact text. The fixture builds a menu with
 * two fixed items and a separator and attaches the component to it. Choose triggers an item
 * through a real key press on the open menu, so a click follows the same path a user's does.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <memory>
#include <stdexcept>

#include "arx/widgets/Arxdynamicmenu.h"

namespace {

// Separators become "-", so expected lists show where the fixed part ends and the created items
// begin.
QStringList Texts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// The bookmark menu of the main window: two fixed items and a separator.
class ArxDynamicMenuPopup : public ::testing::Test {
protected:
    // The fixed items and separator are added before SetPopupMenu, so every created item lands
    // after them.
    ArxDynamicMenuPopup()
    {
        menu->addAction(QStringLiteral("添加书签"));
        menu->addAction(QStringLiteral("书签管理"));
        menu->addSeparator();
        dynamic.SetPopupMenu(menu.get());
    }

    // Chooses the item the way a user does: the menu is open, the item is
    // highlighted and Return is pressed.
    void Choose(QAction* item)
    {
        // The menu is opened and an item highlighted first, because QMenu only acts on Return when
        // it is open and has an active action.
        menu->popup(QPoint(0, 0));
        menu->setActiveAction(item);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu.get(), &press);
    }

    // Members are destroyed in reverse order, so `dynamic` goes first, then its parent `owner`,
    // then the menu. Keeping the menu in a unique_ptr lets DestroyedTargetIsForgotten destroy it
    // partway through a test.
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    QObject owner;
    TArxDynamicMenu dynamic{&owner};
};

} // namespace

TEST_F(ArxDynamicMenuPopup, AddAppendsAfterFixedItemsAndClearTakesOnlyItsOwn)
{
    // Clear with no created items must leave all three fixed entries in place.
    dynamic.Clear();
    EXPECT_EQ(Texts(*menu), QStringList({"添加书签", "书签管理", "-"})) << "Clear on an empty component";

    QAction* first = dynamic.Add(QStringLiteral("第一章"));
    dynamic.Add(QStringLiteral("第二章"))->setData(7);
    EXPECT_EQ(Texts(*menu), QStringList({"添加书签", "书签管理", "-", "第一章", "第二章"}));
    EXPECT_EQ(first->parent(), menu.get()) << "items belong to the target";
    EXPECT_EQ(dynamic.GetCount(), 2);
    // Two fixed items plus the separator take positions 0 to 2, so created item 0 sits at menu
    // index 3 and item 1 at 4.
    EXPECT_EQ(dynamic.GetMenuIndex(0), 3);
    EXPECT_EQ(dynamic.GetMenuIndex(1), 4);
    EXPECT_EQ(menu->actions().last()->data().toInt(), 7);

    // A fixed item inserted above moves the created ones; each is still
    // found at its current place.
    menu->insertAction(menu->actions().first(), new QAction(QStringLiteral("置顶"), menu.get()));
    // The value comes from the item's current position rather than a stored one, so the inserted
    // entry shifts it from 3 to 4. Clear then removes only the two created items and keeps 置顶.
    EXPECT_EQ(dynamic.GetMenuIndex(0), 4);
    dynamic.Clear();
    EXPECT_EQ(Texts(*menu), QStringList({"置顶", "添加书签", "书签管理", "-"}));
    EXPECT_EQ(dynamic.GetCount(), 0);
}

TEST_F(ArxDynamicMenuPopup, GetMenuIndexRejectsIndexesOutsideTheList)
{
    // Any index outside 0..count-1 throws std::out_of_range: 0 on an empty list, then -1 and 1
    // once a single item exists.
    EXPECT_THROW(dynamic.GetMenuIndex(0), std::out_of_range);
    dynamic.Add("a");
    EXPECT_THROW(dynamic.GetMenuIndex(-1), std::out_of_range);
    EXPECT_THROW(dynamic.GetMenuIndex(1), std::out_of_range);
    EXPECT_NO_THROW(dynamic.GetMenuIndex(0));
}

// OnLoad gets the component as sender. The handler clears before adding, so calling Load twice
// still shows a and b only once, and a new caption list replaces the old one.
TEST_F(ArxDynamicMenuPopup, LoadRefillsTheMenuEachTimeItIsShown)
{
    QStringList captions = {"a", "b"};
    QObject* loadSender = nullptr;
    dynamic.SetOnLoad([&](QObject* sender) {
        loadSender = sender;
        dynamic.Clear();
        for (const QString& caption : captions) {
            dynamic.Add(caption);
        }
    });
    dynamic.Load();
    dynamic.Load();
    EXPECT_EQ(loadSender, &dynamic);
    EXPECT_EQ(Texts(*menu), QStringList({"添加书签", "书签管理", "-", "a", "b"}));
    captions = {"c"};
    dynamic.Load();
    EXPECT_EQ(Texts(*menu), QStringList({"添加书签", "书签管理", "-", "c"}));

    QObject* saveSender = nullptr;
    // Save with no handler set does nothing; once the handler is set, it gets the component as
    // sender.
    dynamic.Save();
    dynamic.SetOnSave([&](QObject* sender) { saveSender = sender; });
    dynamic.Save();
    EXPECT_EQ(saveSender, &dynamic);
}

// Each caption contains &. The shown text doubles it, so /home/a&b/书.txt appears as
// /home/a&&b/书.txt with no mnemonic. Caption must still return the original text, including a
// caption that already holds &&.
TEST_F(ArxDynamicMenuPopup, ClickHandsBackTheCaptionExactly)
{
    const QString captions[] = {QStringLiteral("/home/a&b/书.txt"), QStringLiteral("C:\\小说\\&&书 &1.txt"),
                                QStringLiteral("第&一章")};
    QStringList clicked;
    QObject* sender = nullptr;
    dynamic.SetOnMenuClick([&](QObject* s) {
        sender = s;
        clicked << TArxDynamicMenu::Caption(qobject_cast<QAction*>(s));
    });
    for (const QString& caption : captions) {
        QAction* item = dynamic.Add(caption);
        Choose(item);
        EXPECT_EQ(sender, item);
    }
    EXPECT_EQ(clicked, QStringList(std::begin(captions), std::end(captions)));
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("/home/a&&b/书.txt"))
        << "shown without turning 'b' into a mnemonic";
}

// The handler set after Add is the one called for an existing item; after setting it to nullptr,
// triggering the item must not fail.
TEST_F(ArxDynamicMenuPopup, ChangingTheClickHandlerRetargetsExistingItems)
{
    int oldCalls = 0;
    int newCalls = 0;
    dynamic.SetOnMenuClick([&](QObject*) { ++oldCalls; });
    QAction* item = dynamic.Add("a");
    dynamic.SetOnMenuClick([&](QObject*) { ++newCalls; });
    Choose(item);
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);
    dynamic.SetOnMenuClick(nullptr);
    EXPECT_NO_FATAL_FAILURE(item->trigger());
}

// Clear runs inside the click handler, yet Caption still reads the triggering item afterwards. The
// item only disappears once pending DeferredDelete events are flushed, which the QPointer check
// confirms.
TEST_F(ArxDynamicMenuPopup, ClearFromInsideAClickIsSafeAndFreesTheItems)
{
    QString caption;
    dynamic.SetOnMenuClick([&](QObject* s) {
        dynamic.Clear();
        dynamic.SetOnMenuClick(nullptr);
        caption = TArxDynamicMenu::Caption(qobject_cast<QAction*>(s));
    });
    QPointer<QAction> item = dynamic.Add(QStringLiteral("书.txt"));
    Choose(item);
    EXPECT_EQ(caption, QStringLiteral("书.txt"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(item.isNull()) << "a removed item is not kept for the rest of the session";
    EXPECT_EQ(Texts(*menu), QStringList({"添加书签", "书签管理", "-"}));
}

// Destroying the target menu makes PopupMenu() null, destroys the created items with it and drops
// the count to 0.
TEST_F(ArxDynamicMenuPopup, DestroyedTargetIsForgotten)
{
    QPointer<QAction> item = dynamic.Add("a");
    menu.reset();
    EXPECT_EQ(dynamic.PopupMenu(), nullptr);
    EXPECT_TRUE(item.isNull()) << "items die with their owner";
    EXPECT_EQ(dynamic.GetCount(), 0);

    // Without a target, a new item is parented to the component itself and has no menu position,
    // so GetMenuIndex returns -1.
    QAction* orphan = dynamic.Add("b");
    EXPECT_EQ(orphan->parent(), &dynamic) << "without a target the component keeps it";
    EXPECT_EQ(dynamic.GetCount(), 1);
    EXPECT_EQ(dynamic.GetMenuIndex(0), -1);
    dynamic.Clear();
    EXPECT_EQ(dynamic.GetCount(), 0);
}

// Setting a menu item replaces the popup target; created items go into that item's submenu and are
// parented to the menu action.
TEST(ArxDynamicMenu, MenuItemTargetFillsItsSubmenu)
{
    QMenu bar;
    bar.addAction(QStringLiteral("打开"));
    QMenu* history = bar.addMenu(QStringLiteral("历史"));
    history->addAction(QStringLiteral("固定"));
    QAction* historyItem = history->menuAction();

    TArxDynamicMenu dynamic;
    dynamic.SetPopupMenu(&bar);
    dynamic.SetMenuItem(historyItem);
    EXPECT_EQ(dynamic.PopupMenu(), nullptr) << "one target at a time";
    EXPECT_EQ(dynamic.MenuItem(), historyItem);

    QAction* item = dynamic.Add("/a&b.txt");
    EXPECT_EQ(item->parent(), historyItem);
    EXPECT_EQ(Texts(*history), QStringList({"固定", "/a&&b.txt"}));
    // The bar still holds only 打开 and the 历史 submenu action, and in the submenu the fixed 固定 takes
    // index 0, so the created item is at 1.
    EXPECT_EQ(bar.actions().size(), 2);
    EXPECT_EQ(dynamic.GetMenuIndex(0), 1);
    dynamic.Clear();
    EXPECT_EQ(Texts(*history), QStringList({"固定"}));

    dynamic.Add("b");
    // Deleting the submenu also removes its menu action, so the target is forgotten and the item
    // added just before is gone.
    delete history;
    EXPECT_EQ(dynamic.MenuItem(), nullptr);
    EXPECT_EQ(dynamic.GetCount(), 0);
    dynamic.SetPopupMenu(&bar);
    EXPECT_EQ(dynamic.MenuItem(), nullptr);
    dynamic.Add("c");
    // After the submenu is deleted, the bar holds 打开 alone; adding c to it brings its size back to
    // 2.
    EXPECT_EQ(bar.actions().size(), 2);
}
