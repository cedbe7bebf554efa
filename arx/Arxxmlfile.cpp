/*
 * Keeps one XML document bound to FileName. The constructor builds an empty tab-indented document
 * and sets the defaults. Load reads the file, first writing a bare document element when the file
 * is missing and AutoCreate allows it, then copies the declared encoding, version and root name
 * back before calling GetData. Save calls SetData, then writes.
 */
#include "arx/Arxxmlfile.h"

#include <QFileInfo>
#include <stdexcept>

#include "platform/CodePage.h"

TArxXmlFile::TArxXmlFile()
{
    CreateXMLDoc();
    InitObject();
}

TArxXmlFile::~TArxXmlFile() = default;

void TArxXmlFile::InitObject()
{
    AutoCreate = true;
    Encoding = QStringLiteral("GB2312");
    Version = QStringLiteral("1.0");
    RootName = QStringLiteral("Root");
}

void TArxXmlFile::CreateXMLDoc()
{
    XMLDoc = std::make_shared<platform::XmlDocument>(QStringLiteral("1.0"));
    XMLDoc->setIndentString(QStringLiteral("\t"));
    XMLDoc->setAutoIndent(true);
}

void TArxXmlFile::InitXMLDoc()
{
    XMLDoc->setFileName(FileName);
    XMLDoc->setEncoding(Encoding);
    XMLDoc->setVersion(Version);
    // An existing document element is reused and emptied rather than replaced, so a document that
    // already holds records loses them instead of gaining a second root.
    platform::XmlNode root = GetRootNode();
    if (root.isNull()) {
        root = XMLDoc->addDocumentElement(RootName);
    }
    root.clearChildren();
}

platform::XmlNode TArxXmlFile::GetRootNode()
{
    return XMLDoc->documentElement();
}

void TArxXmlFile::Load()
{
    if (!QFileInfo::exists(FileName)) {
        if (!AutoCreate) {
            throw std::runtime_error((FileName + QStringLiteral(" 没找到")).toStdString());
        }
        InitXMLDoc();
        // Written before the load below, so a missing file then takes the same reading path as an
        // existing one.
        XMLDoc->save(FileName);
    }
    XMLDoc->load(FileName);
    Encoding = XMLDoc->encoding();
    Version = XMLDoc->version();
    RootName = GetRootNode().name();
    GetData();
}

void TArxXmlFile::Save()
{
    SetData();
    XMLDoc->save(FileName);
}

QString TArxXmlFile::GetChildValuesStr(const platform::XmlNode& node, const QString& Name) const
{
    const platform::XmlNode child = node.findChildElement(Name);
    if (child.isNull()) {
        return {};
    }
    if (!child.isTextElement()) {
        throw std::runtime_error(QStringLiteral("元素“%1”不是只含一段文本的元素").arg(Name).toStdString());
    }
    return child.text();
}

QByteArray TArxXmlFile::GetChildValuesStr(const platform::XmlNode& node, const QByteArray& Name) const
{
    return platform::encodeAnsi(GetChildValuesStr(node, platform::decodeAnsi(Name)));
}
