#pragma once

#include <QString>
#include <memory>

struct _xmlNode;

namespace platform {

namespace xml {
struct Tree;
}

// A reference to one node of an XmlDocument's tree. It keeps the tree alive,
// so a node taken before the document read another file stays usable; a node
// that was removed from its tree must not be used again. A null reference
// reads as empty; changing through it throws std::logic_error.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<xml::Tree> tree, _xmlNode* node);

    bool isNull() const { return FNode == nullptr; }
    bool isElement() const;
    QString name() const;

    // The text content of the node and everything below it.
    QString text() const;
    // True for an element with no children or with exactly one text child:
    // the elements whose text stands for a single value.
    bool isTextElement() const;

    // Child nodes of every kind (elements, comments, text), in document order.
    int childCount() const;
    // A null node when index is outside 0 .. childCount() - 1.
    XmlNode child(int index) const;
    // The first child element named name (exact case); a null node when
    // there is none. Looking does not create it.
    XmlNode findChildElement(const QString& name) const;
    XmlNode appendElement(const QString& name);
    // Removes and frees child index; an index outside the children does nothing.
    void removeChild(int index);
    void clearChildren();

    // A null string (isNull()) when the attribute is missing.
    QString attribute(const QString& name) const;
    void setAttribute(const QString& name, const QString& value);

private:
    _xmlNode* checkedNode() const;

    std::shared_ptr<xml::Tree> FTree;
    _xmlNode* FNode = nullptr;
};

} // namespace platform
