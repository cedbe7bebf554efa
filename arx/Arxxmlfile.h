#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/XmlDocument.h"

// An XML file of records under one document element. A subclass sets
// FileName, then Load() reads the file (creating it when missing, unless
// AutoCreate is off) and hands over to GetData; Save() asks SetData for
// the records and writes the whole file. Nothing is written implicitly.
class TArxXmlFile {
public:
    TArxXmlFile();
    virtual ~TArxXmlFile();
    TArxXmlFile(const TArxXmlFile&) = delete;
    TArxXmlFile& operator=(const TArxXmlFile&) = delete;

    // Sets the defaults below; FileName and the document stay as they are.
    void InitObject();
    // A new, empty document indented with one TAB per level.
    void CreateXMLDoc();
    // The document reduced to an empty document element, bound to FileName
    // with Encoding and Version declared.
    void InitXMLDoc();
    // Null while the document has no document element.
    platform::XmlNode GetRootNode();

    // Errors of the file and of the XML reach the caller. A file that is
    // there but cannot be read leaves the fields and the document as they
    // were, and GetData is not called.
    void Load();
    void Save();

    // The text of node's first child element named Name, or empty when
    // there is none. Throws when that child holds more than one text.
    QByteArray GetChildValuesStr(const platform::XmlNode& node, const QByteArray& Name) const;
    QString GetChildValuesStr(const platform::XmlNode& node, const QString& Name) const;

    // When Load finds no file: create it with an empty document element,
    // or fail with FileName + " 没找到".
    bool AutoCreate = true;
    QString FileName;
    // Of a new document; after Load, what the file declares (Encoding is
    // empty when it declares none).
    QString Encoding;
    QString Version;
    QString RootName;
    std::shared_ptr<platform::XmlDocument> XMLDoc;

protected:
    virtual void GetData() {}
    virtual void SetData() {}
};
