/*
 * Tests arx::TItems, an owning list of pointers, and arx::TXmlNode, which keeps its items in step
 * with the children of a bound XML element. Tracked objects append their names to a shared list
 * when destroyed, so each test sees which items the containers freed and in what order. The
 * fixture keeps the raw pointers it added, so items can be removed or extracted by address.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "arx/Arxitems.h"
#include "arx/Arxxmlnode.h"
#include "platform/XmlDocument.h"

namespace {

// Records its deletion, so a test sees what the list freed and in what order.
struct Tracked {
    Tracked() = default;
    Tracked(QString name, QStringList* freed)
        : Name(std::move(name))
        , Freed(freed)
    {
    }
    ~Tracked()
    {
        if (Freed) {
            Freed->append(Name);
        }
    }
    QString Name;
    QStringList* Freed = nullptr;
};

class ItemsTest : public ::testing::Test {
protected:
    // Each new item is recorded in pointers before being handed to items, which then frees it on
    // Delete, Remove or Clear.
    void Fill(const QStringList& names)
    {
        for (const QString& name : names) {
            pointers.append(new Tracked(name, &freed));
            items.Add(pointers.last());
        }
    }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < items.Count(); ++i) {
            names << items.Get(i)->Name;
        }
        return names;
    }

    QStringList freed;
    QList<Tracked*> pointers;
    arx::TItems<Tracked> items;
};

} // namespace

// Without keepOrder the last item fills the gap, so deleting B from ABCD leaves A D C; with
// keepOrder the rest shift down. Deleting the last item gives ABC either way, and exactly the
// removed item is freed.
TEST_F(ItemsTest, DeleteWithAndWithoutKeepingOrder)
{
    struct Case {
        int index;
        bool keepOrder;
        QStringList left;
    };
    const QList<Case> cases = {
        {1, false, {"A", "D", "C"}},
        {1, true, {"A", "C", "D"}},
        {3, false, {"A", "B", "C"}},
        {3, true, {"A", "B", "C"}},
        {0, false, {"D", "B", "C"}},
    };
    for (const Case& c : cases) {
        items.Clear();
        freed.clear();
        Fill({"A", "B", "C", "D"});
        const QString removed = items.Get(c.index)->Name;
        items.Delete(c.index, c.keepOrder);
        EXPECT_EQ(Names(), c.left) << c.index << " " << c.keepOrder;
        EXPECT_EQ(freed, QStringList{removed});
    }
}

// Out-of-range Get throws std::out_of_range; Delete with a bad index and Remove of an unknown or
// null pointer leave both the list and freed untouched.
TEST_F(ItemsTest, BadIndexesAndStrangersChangeAndFreeNothing)
{
    Fill({"A", "B"});
    EXPECT_THROW(items.Get(2), std::out_of_range);
    EXPECT_THROW(items.Get(static_cast<unsigned>(-1)), std::out_of_range);
    try {
        items.Get(5);
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    items.Delete(2, true);
    items.Delete(-1, false);
    Tracked stranger;
    items.Remove(&stranger, true);
    items.Remove(nullptr, false);
    EXPECT_EQ(Names(), (QStringList{"A", "B"}));
    EXPECT_TRUE(freed.isEmpty());

    // Remove by address frees the item it finds.
    items.Remove(pointers[0], true);
    EXPECT_EQ(Names(), QStringList{"B"});
    items.Delete(0, false);
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(freed, (QStringList{"A", "B"}));
    items.Clear();
}

// Extract takes an item out without freeing it and returns false once the item is no longer held,
// so the test deletes it itself.
TEST_F(ItemsTest, ExtractHandsTheItemBackUnfreedOnce)
{
    Fill({"A", "B", "C"});
    EXPECT_TRUE(items.Extract(pointers[0]));
    EXPECT_FALSE(items.Extract(pointers[0]));
    EXPECT_EQ(Names(), (QStringList{"B", "C"}));
    EXPECT_TRUE(freed.isEmpty());
    delete pointers[0];
    EXPECT_EQ(freed, QStringList{"A"});
}

// Clear frees items in list order and leaves the list usable; destruction then frees whatever was
// added afterwards.
TEST(Items, ClearAndDestructionFreeEveryItemInListOrder)
{
    QStringList freed;
    {
        arx::TItems<Tracked> items;
        for (const char* name : {"1", "2", "3"}) {
            items.Add(new Tracked(QString::fromUtf8(name), &freed));
        }
        items.Clear();
        EXPECT_EQ(freed, (QStringList{"1", "2", "3"}));
        items.Add(new Tracked(QStringLiteral("4"), &freed));
    }
    EXPECT_EQ(freed, (QStringList{"1", "2", "3", "4"}));
}

namespace {

struct Entry {
    QString Name;
};

class Entries : public arx::TXmlNode<Entry> {
public:
    void LoadFromNode() override
    {
        // Clearing first makes a reload rebuild the items instead of appending to them.
        FItems->Clear();
        for (int i = 0; i < FNode.childCount(); ++i) {
            NewItem()->Name = FNode.child(i).name();
        }
    }
};

} // namespace

TEST(XmlNodeList, DeleteAndClearKeepItemsAndChildrenInStep)
{
    platform::XmlDocument doc;
    doc.loadFromBytes("<Root><a/><b/><c/></Root>", QStringLiteral("t.xml"));
    Entries entries;
    EXPECT_EQ(entries.Count(), 0);
    entries.FNode = doc.documentElement();
    entries.LoadFromNode();
    ASSERT_EQ(entries.Count(), 3);

    // Deleting an item also removes the child element at the same index, so item 1 and child 1 are
    // both c afterwards.
    entries.Delete(1);
    EXPECT_EQ(entries.Get(1)->Name, QStringLiteral("c"));
    EXPECT_EQ(entries.FNode.childCount(), 2);
    EXPECT_EQ(entries.FNode.child(1).name(), QStringLiteral("c"));
    // An index past the end changes neither the items nor the children.
    entries.Delete(7);
    EXPECT_EQ(entries.Count(), 2);
    EXPECT_EQ(entries.FNode.childCount(), 2);
    EXPECT_THROW(entries.Get(2), std::out_of_range);
    EXPECT_EQ(entries.GetText(), QString());

    entries.Clear();
    EXPECT_EQ(entries.Count(), 0);
    EXPECT_EQ(doc.documentElement().childCount(), 0);

    Entries unbound;
    unbound.NewItem()->Name = QStringLiteral("x");
    EXPECT_EQ(unbound.Count(), 1);
    EXPECT_THROW(unbound.Delete(0), std::logic_error) << "Delete needs a bound node";
}
