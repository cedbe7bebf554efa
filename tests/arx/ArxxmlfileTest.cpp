/*
 * Tests of TArxXmlFile through a subclass that records each GetData call. They check that Load
 * creates a missing file when AutoCreate is set, adopts the file's encoding and root name, and
 * calls GetData once per successful load. A missing or malformed file throws and leaves the
 * fields, the file on disk and GetData untouched. GetChildValuesStr is checked for text lookup by
 * child name, in QString and ANSI-encoded forms.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <stdexcept>

#include "arx/Arxxmlfile.h"
#include "platform/CodePage.h"
#include "tests/support/TempAppDir.h"

namespace {

// Counts GetData calls and sees the document element at each.
class TRecordsFile : public TArxXmlFile {
public:
    int GetDataCalls = 0;
    // Stays -1 until GetData first runs, so a test can tell "never called" from "called on an
    // empty root".
    int ChildrenSeen = -1;

protected:
    void GetData() override
    {
        ++GetDataCalls;
        // Counts the root's children at the moment GetData runs, which is the document state Load
        // hands over.
        ChildrenSeen = GetRootNode().childCount();
    }
};

} // namespace

TEST(ArxXmlFile, DefaultsAndAFileCreatedOnLoad)
{
    TempAppDir app;
    TRecordsFile file;
    EXPECT_TRUE(file.AutoCreate);
    EXPECT_EQ(file.Encoding, QStringLiteral("GB2312"));
    EXPECT_EQ(file.Version, QStringLiteral("1.0"));
    EXPECT_EQ(file.RootName, QStringLiteral("Root"));
    EXPECT_TRUE(file.FileName.isEmpty());
    EXPECT_TRUE(file.GetRootNode().isNull());

    file.FileName = app.file("new.xml");
    // With no file on disk, Load writes a declaration from the default Version and Encoding plus
    // an empty root, then calls GetData.
    file.Load();
    EXPECT_EQ(app.read("new.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Root/>\n"));
    EXPECT_EQ(file.GetDataCalls, 1);
    EXPECT_EQ(file.ChildrenSeen, 0);
}

TEST(ArxXmlFile, MissingFileWithoutAutoCreateFailsAndChangesNothing)
{
    TempAppDir app;
    TRecordsFile file;
    file.AutoCreate = false;
    file.FileName = app.file("absent.xml");
    file.Encoding = QStringLiteral("UTF-8");
    try {
        file.Load();
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message is the full path followed by a fixed suffix.
        EXPECT_EQ(QString::fromUtf8(e.what()), app.file("absent.xml") + QStringLiteral(" 没找到"));
    }
    EXPECT_FALSE(QFile::exists(app.file("absent.xml")));
    // Encoding set before the failed Load survives it.
    EXPECT_EQ(file.Encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(file.GetDataCalls, 0);
}

TEST(ArxXmlFile, LoadTakesTheFilesDeclarationAndRootAndSaveKeepsThem)
{
    TempAppDir app;
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Books>\n\t<b t=\"书\"/>\n</Books>\n";
    app.write("utf8.xml", utf8);
    TRecordsFile file;
    file.FileName = app.file("utf8.xml");
    file.Load();
    EXPECT_EQ(file.Encoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(file.RootName, QStringLiteral("Books"));
    EXPECT_EQ(file.ChildrenSeen, 1);
    file.Save();
    // Save reproduces the file byte for byte, including the tab indentation and the UTF-8 encoding
    // taken from its declaration.
    EXPECT_EQ(app.read("utf8.xml"), utf8);

    // A change in memory is gone after the next Load.
    file.GetRootNode().appendElement(QStringLiteral("extra"));
    file.Load();
    EXPECT_EQ(file.ChildrenSeen, 1);

    // InitXMLDoc keeps the root, whatever its name, and empties it.
    file.InitXMLDoc();
    EXPECT_EQ(file.GetRootNode().name(), QStringLiteral("Books"));
    EXPECT_EQ(file.GetRootNode().childCount(), 0);
}

TEST(ArxXmlFile, MalformedFileKeepsFieldsAndDocument)
{
    TempAppDir app;
    app.write("bad.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><open></Root>");
    TRecordsFile file;
    file.FileName = app.file("bad.xml");
    EXPECT_THROW(file.Load(), std::runtime_error);
    // The defaults remain because parsing failed before any field was taken from the file.
    EXPECT_EQ(file.Encoding, QStringLiteral("GB2312"));
    EXPECT_EQ(file.RootName, QStringLiteral("Root"));
    EXPECT_EQ(file.GetDataCalls, 0);
    EXPECT_EQ(app.read("bad.xml"), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><open></Root>"));
}

TEST(ArxXmlFile, ChildValuesInBothForms)
{
    TempAppDir app;
    app.write("v.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><name>墨舟</name><empty/>"
                       "<blank></blank><nested><x/></nested><name>second</name></Root>");
    TRecordsFile file;
    file.FileName = app.file("v.xml");
    file.Load();
    const platform::XmlNode root = file.GetRootNode();
    // Of the two "name" children, the first one's text is returned.
    EXPECT_EQ(file.GetChildValuesStr(root, QStringLiteral("name")), QStringLiteral("墨舟"));
    EXPECT_EQ(file.GetChildValuesStr(root, platform::encodeAnsi(QStringLiteral("name"))),
              platform::encodeAnsi(QStringLiteral("墨舟")));
    EXPECT_EQ(file.GetChildValuesStr(root, QStringLiteral("missing")), QString());
    EXPECT_EQ(file.GetChildValuesStr(root, QStringLiteral("empty")), QString());
    EXPECT_EQ(file.GetChildValuesStr(root, QStringLiteral("blank")), QString());
    // Five children: name, empty, blank, nested, name.
    EXPECT_EQ(root.childCount(), 5) << "looking up creates nothing";
    // A child holding an element instead of text throws.
    EXPECT_THROW(file.GetChildValuesStr(root, QStringLiteral("nested")), std::runtime_error);
}
