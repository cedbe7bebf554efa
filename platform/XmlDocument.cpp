#include "platform/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <memory>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "platform/XmlTree.h"

namespace platform {
namespace {

// Far beyond any bookmark file a person could make; a bigger file is no
// file of ours and is not worth the memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

std::runtime_error readError(const QString& source, const QString& reason)
{
    return std::runtime_error(
        QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(source), reason).toStdString());
}

void ignoreError(void*, xmlErrorPtr) {}

// libxml2 reports through per-thread handlers; while one of our calls runs,
// its reports come back as exceptions, not as lines on stderr.
class QuietErrors {
public:
    QuietErrors()
        : FSaved(xmlStructuredError)
        , FSavedContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(nullptr, ignoreError);
    }
    ~QuietErrors() { xmlSetStructuredErrorFunc(FSavedContext, FSaved); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlStructuredErrorFunc FSaved;
    void* FSavedContext;
};

struct ParseState {
    bool entityDeclared = false;
};

void stopAtEntity(xmlParserCtxtPtr context)
{
    static_cast<ParseState*>(context->_private)->entityDeclared = true;
    context->wellFormed = 0;
    xmlStopParser(context);
}

// An entity is how an XML file reaches for other files or expands into
// gigabytes; no file of ours declares one, so the first declaration ends
// the reading.
void refuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    stopAtEntity(static_cast<xmlParserCtxtPtr>(context));
}

void refuseUnparsedEntity(void* context, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    stopAtEntity(static_cast<xmlParserCtxtPtr>(context));
}

struct ContextDeleter {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

QString describe(const xmlError* error)
{
    if (!error || !error->message) {
        return QStringLiteral("不是格式正确的 XML 文件");
    }
    const QString message = QString::fromUtf8(error->message).trimmed();
    return error->line > 0 ? QStringLiteral("第 %1 行：%2").arg(error->line).arg(message) : message;
}

void dropIndentation(xmlNodePtr parent)
{
    xmlNodePtr child = parent->children;
    while (child) {
        const xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            dropIndentation(child);
        }
        child = next;
    }
}

xmlDocPtr parse(const QByteArray& bytes, const QString& source)
{
    const QuietErrors quiet;
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size())));
    if (!context) {
        throw readError(source, QStringLiteral("文件是空的"));
    }
    ParseState state;
    context->_private = &state;
    context->sax->entityDecl = refuseEntity;
    context->sax->unparsedEntityDecl = refuseUnparsedEntity;
    context->sax->serror = ignoreError;
    // No network, no DTD, no substitution: the defaults, stated so that no
    // later change of options can switch them on by accident.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET);
    xmlParseDocument(context.get());
    xmlDocPtr document = context->myDoc;
    context->myDoc = nullptr;
    if (!context->wellFormed || state.entityDeclared || !document) {
        xmlFreeDoc(document);
        throw readError(source, state.entityDeclared ? QStringLiteral("文件声明了实体，不予读取")
                                                     : describe(xmlCtxtGetLastError(context.get())));
    }
    return document;
}

// The document as libxml2 writes it in encoding (its own when empty).
QByteArray dump(xmlDocPtr document, const QByteArray& encoding, const QString& indentString, bool autoIndent)
{
    const QuietErrors quiet;
    const QByteArray indent = xml::toXml(indentString);
    const char* savedIndent = xmlTreeIndentString;
    xmlTreeIndentString = indent.constData();
    xmlChar* written = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document, &written, &size, encoding.isEmpty() ? nullptr : encoding.constData(),
                              autoIndent ? 1 : 0);
    xmlTreeIndentString = savedIndent;
    const std::unique_ptr<xmlChar, xml::XmlCharsDeleter> owned(written);
    if (!written) {
        throw std::runtime_error(
            QStringLiteral("无法以“%1”编码写出 XML 文档").arg(QString::fromUtf8(encoding)).toStdString());
    }
    return QByteArray(reinterpret_cast<const char*>(written), size);
}

bool beyondAscii(const xmlChar* text)
{
    for (; text && *text; ++text) {
        if (*text >= 0x80) {
            return true;
        }
    }
    return false;
}

// Whether the written bytes read back as the document: compared as both
// are written in UTF-8, which needs no character references.
bool readsBackAs(const QByteArray& written, xmlDocPtr document, const QString& indentString, bool autoIndent)
{
    xmlDocPtr readBack = nullptr;
    try {
        readBack = parse(written, QString());
    } catch (const std::runtime_error&) {
        return false;
    }
    const xml::Tree owned(readBack);
    dropIndentation(reinterpret_cast<xmlNodePtr>(readBack));
    return dump(readBack, "UTF-8", indentString, autoIndent) == dump(document, "UTF-8", indentString, autoIndent);
}

// Whether a character beyond ASCII stands where a character reference
// cannot: in a name, a comment, a processing instruction or a CDATA section.
// There an encoding that lacks the character has no way to write it.
bool beyondAsciiOutsideText(xmlNodePtr node)
{
    for (xmlNodePtr child = node->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE:
            if (beyondAscii(child->name) || beyondAsciiOutsideText(child)) {
                return true;
            }
            for (xmlAttrPtr attribute = child->properties; attribute; attribute = attribute->next) {
                if (beyondAscii(attribute->name)) {
                    return true;
                }
            }
            break;
        case XML_COMMENT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (beyondAscii(child->content)) {
                return true;
            }
            break;
        case XML_PI_NODE:
            if (beyondAscii(child->name) || beyondAscii(child->content)) {
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

XmlDocument::XmlDocument(const QString& version)
{
    xml::initLibrary();
    const xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>(xml::toXml(version).constData()));
    if (!document) {
        throw std::bad_alloc();
    }
    FTree = std::make_shared<xml::Tree>(document);
}

XmlDocument::~XmlDocument() = default;

QString XmlDocument::encoding() const
{
    return xml::fromXml(FTree->doc->encoding);
}

void XmlDocument::setEncoding(const QString& encoding)
{
    xmlFree(const_cast<xmlChar*>(FTree->doc->encoding));
    FTree->doc->encoding = encoding.isEmpty() ? nullptr : xmlStrdup(BAD_CAST xml::toXml(encoding).constData());
}

QString XmlDocument::version() const
{
    return xml::fromXml(FTree->doc->version);
}

void XmlDocument::setVersion(const QString& version)
{
    xmlFree(const_cast<xmlChar*>(FTree->doc->version));
    FTree->doc->version = xmlStrdup(BAD_CAST xml::toXml(version).constData());
}

XmlNode XmlDocument::documentElement() const
{
    const xmlNodePtr root = xmlDocGetRootElement(FTree->doc);
    return root ? XmlNode(FTree, root) : XmlNode();
}

XmlNode XmlDocument::addDocumentElement(const QString& name)
{
    const xmlNodePtr root = xmlNewDocNode(FTree->doc, nullptr, BAD_CAST xml::toXml(name).constData(), nullptr);
    if (!root) {
        throw std::bad_alloc();
    }
    const xmlNodePtr old = xmlDocSetRootElement(FTree->doc, root);
    if (old) {
        xmlFreeNode(old);
    }
    return XmlNode(FTree, root);
}

void XmlDocument::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw readError(fileName, file.errorString());
    }
    if (file.size() > kMaxFileSize) {
        throw readError(fileName, QStringLiteral("文件太大"));
    }
    // Devices report no size; reading one byte past the limit lets
    // loadFromBytes refuse them too.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        throw readError(fileName, file.errorString());
    }
    loadFromBytes(bytes, fileName);
    FFileName = fileName;
}

void XmlDocument::loadFromBytes(const QByteArray& bytes, const QString& sourceName)
{
    if (bytes.size() > kMaxFileSize) {
        throw readError(sourceName, QStringLiteral("文件太大"));
    }
    const xmlDocPtr document = parse(bytes, sourceName);
    auto tree = std::make_shared<xml::Tree>(document);
    dropIndentation(reinterpret_cast<xmlNodePtr>(document));
    FTree = std::move(tree);
}

QByteArray XmlDocument::toBytes() const
{
    const QByteArray declared = xml::toXml(encoding());
    const QByteArray written = dump(FTree->doc, declared, FIndentString, FAutoIndent);
    if (declared.isEmpty() || !beyondAsciiOutsideText(reinterpret_cast<xmlNodePtr>(FTree->doc))
        || readsBackAs(written, FTree->doc, FIndentString, FAutoIndent)) {
        return written;
    }
    // A name would make the file unreadable, a comment would come back
    // changed: the whole document goes out in UTF-8, which holds it all.
    return dump(FTree->doc, "UTF-8", FIndentString, FAutoIndent);
}

void XmlDocument::save(const QString& fileName) const
{
    writeFileAtomically(fileName, toBytes());
}

} // namespace platform
