#pragma once

// Shared by the XML wrapper's sources only: the libxml2 tree behind
// XmlDocument and XmlNode, and the conversions at the library's edge.

#include <QByteArray>
#include <QString>
#include <libxml/tree.h>

namespace platform::xml {

// Owns one libxml2 document; nodes refer to it through shared pointers.
struct Tree {
    explicit Tree(xmlDocPtr document)
        : doc(document)
    {
    }
    ~Tree() { xmlFreeDoc(doc); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    xmlDocPtr doc;
};

// Initialises libxml2 once for the process and registers our codecs.
void initLibrary();

// A null string for a null pointer; an empty, non-null one for "".
QString fromXml(const xmlChar* text);
// UTF-8 for libxml2. Characters XML cannot hold (most C0 controls, lone
// surrogates, U+FFFE and U+FFFF) become U+FFFD: written as they are they
// would make the file unreadable, and with it everything else it keeps.
QByteArray toXml(const QString& text);

// Frees what libxml2 allocated when the scope ends.
struct XmlCharsDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

} // namespace platform::xml
