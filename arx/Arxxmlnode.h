#pragma once

#include <QString>
#include <memory>

#include "arx/Arxitems.h"
#include "platform/XmlNode.h"

namespace arx {

// A list of items bound to one XML node. A derived class knows the layout:
// LoadFromNode turns the node's children into items, SaveToNode the items
// back into children. Delete and Clear change both sides, so they need a
// bound node; Count, Get and NewItem do not touch it.
template <class T>
class TXmlNode {
public:
    TXmlNode()
        : FItems(std::make_unique<TItems<T>>())
    {
    }
    virtual ~TXmlNode() = default;
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    virtual void LoadFromNode() {}
    virtual void SaveToNode() {}
    virtual QString GetText() { return FNode.text(); }

    int Count() const { return FItems->Count(); }
    T* Get(unsigned index) const { return FItems->Get(index); }

    // A new item with every field empty, appended for the caller to fill.
    T* NewItem()
    {
        auto item = std::make_unique<T>();
        T* added = item.get();
        FItems->Add(item.release());
        return added;
    }

    // Item i and child i go together, so a list loaded one item per child
    // stays in step with the node.
    void Delete(int index)
    {
        FItems->Delete(index, true);
        FNode.removeChild(index);
    }

    void Clear()
    {
        FItems->Clear();
        FNode.clearChildren();
    }

    // Assigned by the owner before LoadFromNode or SaveToNode.
    platform::XmlNode FNode;

protected:
    // Declared after FNode so that it dies first, as the items came from it.
    std::unique_ptr<TItems<T>> FItems;
};

} // namespace arx
