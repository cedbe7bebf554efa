/*
 * Wraps libxml2 nodes behind XmlNode. Each reference holds a shared pointer to the owning Tree
 * plus a raw node pointer, and every node it hands out (child, findChildElement, appendElement)
 * carries that same tree pointer, so the document lives as long as any reference to it. Reading
 * methods treat a null reference as empty, while changing methods go through checkedNode and throw
 * std::logic_error. Names and values enter libxml2 as UTF-8 through xml::toXml and come back
 * through xml::fromXml.
 */
#include "platform/XmlNode.h"

#include <memory>
#include <stdexcept>

#include "platform/XmlTree.h"

namespace platform {
namespace {

const xmlChar* chars(const QByteArray& bytes)
{
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}

// Walks the sibling list from the first child, so each lookup costs time in proportion to index. A
// negative index, or one at or past the end, gives null: with 3 children, index 3 steps past the
// last one and returns null.
xmlNodePtr childAt(xmlNodePtr parent, int index)
{
    if (index < 0) {
        return nullptr;
    }
    xmlNodePtr child = parent->children;
    for (int i = 0; child && i < index; ++i) {
        child = child->next;
    }
    return child;
}

// CDATA counts as text, so an element holding a single CDATA section is still a text element.
bool isTextNode(xmlNodePtr node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

} // namespace

XmlNode::XmlNode(std::shared_ptr<xml::Tree> tree, _xmlNode* node)
    : FTree(std::move(tree))
    , FNode(node)
{
}

// Used only by the changing methods; the reading ones check FNode themselves and return empty
// values instead.
xmlNodePtr XmlNode::checkedNode() const
{
    if (!FNode) {
        throw std::logic_error("the XML node reference is empty");
    }
    return FNode;
}

bool XmlNode::isElement() const
{
    return FNode && FNode->type == XML_ELEMENT_NODE;
}

QString XmlNode::name() const
{
    return FNode ? xml::fromXml(FNode->name) : QString();
}

QString XmlNode::text() const
{
    if (!FNode) {
        return {};
    }
    // xmlNodeGetContent returns a newly allocated string joining the text of the node and all its
    // descendants; the deleter frees it with xmlFree. A null result becomes an empty non-null
    // string, so a real node never yields a null text.
    const std::unique_ptr<xmlChar, xml::XmlCharsDeleter> content(xmlNodeGetContent(FNode));
    return content ? xml::fromXml(content.get()) : QStringLiteral("");
}

bool XmlNode::isTextElement() const
{
    if (!isElement()) {
        return false;
    }
    const xmlNodePtr first = FNode->children;
    // For example, <a/> and <a>x</a> are text elements, but <a>x<b/></a> is not because it has two
    // children.
    return !first || (first->next == nullptr && isTextNode(first));
}

int XmlNode::childCount() const
{
    int count = 0;
    // Counts every node type, comments and processing instructions included, so it agrees with the
    // indices child() and removeChild() take.
    for (xmlNodePtr child = FNode ? FNode->children : nullptr; child; child = child->next) {
        ++count;
    }
    return count;
}

XmlNode XmlNode::child(int index) const
{
    const xmlNodePtr found = FNode ? childAt(FNode, index) : nullptr;
    return found ? XmlNode(FTree, found) : XmlNode();
}

XmlNode XmlNode::findChildElement(const QString& name) const
{
    // Converted once before the loop. xmlStrEqual compares the bytes exactly, so the match is
    // case-sensitive and only elements are considered.
    const QByteArray wanted = xml::toXml(name);
    for (xmlNodePtr child = FNode ? FNode->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, chars(wanted))) {
            return XmlNode(FTree, child);
        }
    }
    return {};
}

XmlNode XmlNode::appendElement(const QString& name)
{
    const xmlNodePtr parent = checkedNode();
    // Created with no namespace and no content, in the parent's document, so it is freed along
    // with that document. If linking fails, the element is freed here and the failure is reported
    // as std::bad_alloc.
    const xmlNodePtr element = xmlNewDocNode(parent->doc, nullptr, chars(xml::toXml(name)), nullptr);
    if (!element || !xmlAddChild(parent, element)) {
        xmlFreeNode(element);
        throw std::bad_alloc();
    }
    return XmlNode(FTree, element);
}

void XmlNode::removeChild(int index)
{
    // Unlinked before it is freed, so the parent's list never points at freed memory; any XmlNode
    // still referring to this child is left dangling.
    const xmlNodePtr child = childAt(checkedNode(), index);
    if (child) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

void XmlNode::clearChildren()
{
    const xmlNodePtr parent = checkedNode();
    // Reads parent->children again on each pass, because unlinking the first child moves the next
    // one into its place.
    while (const xmlNodePtr child = parent->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

QString XmlNode::attribute(const QString& name) const
{
    if (!isElement()) {
        return {};
    }
    // xmlGetNoNsProp ignores namespaced attributes and returns null when the attribute is missing;
    // fromXml turns that null into a null QString, which keeps "missing" apart from "empty".
    const std::unique_ptr<xmlChar, xml::XmlCharsDeleter> value(
        xmlGetNoNsProp(FNode, chars(xml::toXml(name))));
    return xml::fromXml(value.get());
}

void XmlNode::setAttribute(const QString& name, const QString& value)
{
    // xmlSetProp replaces an existing value or adds the attribute, and returns null on failure.
    if (!xmlSetProp(checkedNode(), chars(xml::toXml(name)), chars(xml::toXml(value)))) {
        throw std::runtime_error("cannot set an XML attribute");
    }
}

} // namespace platform
