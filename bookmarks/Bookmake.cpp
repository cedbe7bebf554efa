/*
 * Moves bookmarks between an XML node and a TBook list, and binds that list to Bookmark.xml in the
 * data folder. TBook reads every child of its node into a new item, requiring title and pos, and
 * writes the list back as one Bookmark element per item. TBookmark points FBook at the current
 * root node before each read or write.
 */
#include "bookmarks/Bookmake.h"

#include <stdexcept>

#include "arx/Arxbase.h"

namespace {

const QString kElement = QStringLiteral("Bookmark");
const QString kTitle = QStringLiteral("title");
const QString kPos = QStringLiteral("pos");

QString RequiredAttribute(const platform::XmlNode& child, const QString& name, int number)
{
    const QString value = child.attribute(name);
    // Only a null result is rejected; an empty, non-null value is returned as is.
    if (value.isNull()) {
        throw std::runtime_error(
            QStringLiteral("书签文件中第 %1 个书签没有“%2”属性").arg(number).arg(name).toStdString());
    }
    return value;
}

} // namespace

void TBook::LoadFromNode()
{
    // Clearing first makes a reload replace the list rather than add to it; a throw partway leaves
    // the items read so far in place.
    FItems->Clear();
    const int count = FNode.childCount();
    for (int i = 0; i < count; ++i) {
        const platform::XmlNode child = FNode.child(i);
        if (!child.isElement()) {
            throw std::runtime_error(
                QStringLiteral("书签文件中第 %1 项不是书签元素").arg(i + 1).toStdString());
        }
        TBaseBookmark* bookmark = NewItem();
        bookmark->Title = RequiredAttribute(child, kTitle, i + 1);
        bookmark->Pos = RequiredAttribute(child, kPos, i + 1);
    }
}

void TBook::SaveToNode()
{
    FNode.clearChildren();
    for (int i = 0; i < Count(); ++i) {
        const TBaseBookmark* bookmark = Get(i);
        platform::XmlNode element = FNode.appendElement(kElement);
        element.setAttribute(kTitle, bookmark->Title);
        element.setAttribute(kPos, bookmark->Pos);
    }
}

TBookmark::TBookmark()
    : FBook(std::make_unique<TBook>())
{
    FileName = DefaultFileName();
}

TBookmark::~TBookmark()
{
    FBook.reset();
}

QString TBookmark::DefaultFileName()
{
    return arx::GetDataPath() + QStringLiteral("Bookmark.xml");
}

void TBookmark::GetData()
{
    FBook->FNode = GetRootNode();
    FBook->LoadFromNode();
}

void TBookmark::SetData()
{
    FBook->FNode = GetRootNode();
    FBook->SaveToNode();
}
