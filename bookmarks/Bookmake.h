#pragma once

#include <QString>
#include <memory>

#include "arx/Arxxmlfile.h"
#include "arx/Arxxmlnode.h"

// One bookmark: a caption and a caret position in whatever text is shown.
struct TBaseBookmark {
    QString Title;
    // Decimal text of a character index, kept exactly as the file holds it.
    QString Pos;
};

// The bookmarks under the document element of Bookmark.xml: one empty
// "Bookmark" element each, with the attributes title and pos.
class TBook : public arx::TXmlNode<TBaseBookmark> {
public:
    // Every child of the node is a bookmark, whatever its name; a child that
    // is not an element or lacks title or pos stops the reading.
    void LoadFromNode() override;
    void SaveToNode() override;
};

// Bookmark.xml in the data folder, beside Config.ini. Each user makes one
// for a single operation: Load, read or edit FBook, Save if it changed.
class TBookmark : public TArxXmlFile {
public:
    TBookmark();
    ~TBookmark() override;

    // Bookmark.xml in the data folder.
    static QString DefaultFileName();

    std::unique_ptr<TBook> FBook;

protected:
    void GetData() override;
    void SetData() override;
};
