/*
 * Tests XmlDocument on several fronts. Writing checks the declaration, tab indentation and GB2312
 * bytes, round trips of text GB2312 lacks through character references, and the switch to UTF-8
 * where no reference can stand. Reading checks GBK bytes under a GB2312 label, child counting that
 * skips blank text, errors that name the file, and the refusal of entities. Saving checks that
 * failures leave the old file whole. TabbedDocument builds the tabbed, auto-indented layout that
 * the byte comparisons expect. ErrorOfLoading turns a load's runtime_error into its message, or an
 * empty string on success.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/XmlDocument.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempAppDir.h"

namespace {

using platform::XmlDocument;
using platform::XmlNode;

// A document laid out the way the program keeps its files.
std::unique_ptr<XmlDocument> TabbedDocument(const QString& encoding)
{
    auto doc = std::make_unique<XmlDocument>();
    doc->setIndentString(QStringLiteral("\t"));
    doc->setAutoIndent(true);
    doc->setEncoding(encoding);
    doc->addDocumentElement(QStringLiteral("Root"));
    return doc;
}

// An empty result means the load succeeded, so callers test for a non-empty string to see a
// failure.
QString ErrorOfLoading(XmlDocument& doc, const QString& fileName)
{
    try {
        doc.load(fileName);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

TEST(XmlDocumentWrite, DeclarationTabsAndGb2312Bytes)
{
    auto doc = TabbedDocument(QStringLiteral("GB2312"));
    XmlNode item = doc->documentElement().appendElement(QStringLiteral("Bookmark"));
    item.setAttribute(QStringLiteral("title"), QStringLiteral("第三章"));
    item.setAttribute(QStringLiteral("pos"), QStringLiteral("982"));
    doc->documentElement().appendElement(QStringLiteral("Empty")).appendElement(QStringLiteral("Inner"));
    // Elements with no children close themselves, each level of depth adds one tab, and the
    // attribute value appears as code page 936 bytes.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Root>\n\t<Bookmark title=\""
                                + platform::encodeAnsi(QStringLiteral("第三章"))
                                + "\" pos=\"982\"/>\n\t<Empty>\n\t\t<Inner/>\n\t</Empty>\n</Root>\n";
    EXPECT_EQ(doc->toBytes(), expected);

    // A new document has version 1.0 and a null root element.
    XmlDocument empty;
    EXPECT_EQ(empty.version(), QStringLiteral("1.0"));
    EXPECT_TRUE(empty.documentElement().isNull());
}

TEST(XmlDocumentWrite, TextTheEncodingCannotHoldRoundTrips)
{
    TempAppDir app;
    // Traditional, GBK-only, supplementary-plane, emoji, markup, line breaks,
    // and characters XML itself cannot carry (which become U+FFFD).
    const QString title = QStringLiteral("龍與鳳 堃 \U00020000 \U0001F600 a&b<c>\"d' 行1\r\n行2\t");
    // U+0001 and the lone surrogate 0xD800 cannot appear in XML, so each comes back as U+FFFD:
    // "x", two U+FFFD, "y".
    const QString unwritable = QStringLiteral("x") + QChar(0x01) + QChar(0xD800) + QStringLiteral("y");
    // The empty QString means no encoding is declared; the encoding read back must equal whatever
    // was set, the empty one included.
    for (const QString& encoding : {QStringLiteral("GB2312"), QStringLiteral("UTF-8"), QString()}) {
        auto doc = TabbedDocument(encoding);
        XmlNode item = doc->documentElement().appendElement(QStringLiteral("b"));
        item.setAttribute(QStringLiteral("title"), title);
        item.setAttribute(QStringLiteral("odd"), unwritable);
        doc->save(app.file("round.xml"));
        if (encoding == QStringLiteral("GB2312")) {
            const QByteArray bytes = app.read("round.xml");
            // 龍 is U+9F8D, which is 40845 in decimal; the emoji U+1F600 is 128512.
            EXPECT_TRUE(bytes.contains("&#40845;")) << "龍 is no GB2312 character: " << bytes.constData();
            EXPECT_TRUE(bytes.contains("&#128512;")) << bytes.constData();
            // The check starts after "?>" because the declaration itself contains question marks.
            EXPECT_FALSE(bytes.mid(bytes.indexOf("?>") + 2).contains('?')) << "nothing became a question mark";
        }
        XmlDocument back;
        back.load(app.file("round.xml"));
        EXPECT_EQ(back.encoding(), encoding);
        const XmlNode read = back.documentElement().child(0);
        EXPECT_EQ(read.attribute(QStringLiteral("title")), title) << encoding.toStdString();
        EXPECT_EQ(read.attribute(QStringLiteral("odd")), QStringLiteral("x\uFFFD\uFFFDy"));
    }
}

// A character reference stands for a character only in text and attribute
// values. Elsewhere a character GB2312 lacks would make the file unreadable
// (a name) or come back changed (a comment): such a document is written in
// UTF-8 instead. One GB2312 can hold keeps its encoding.
TEST(XmlDocumentWrite, WhereNoReferenceCanStandTheEncodingGivesWayToUtf8)
{
    struct Case {
        const char* name;
        QString body;
        QString encodingWritten;
    };
    const Case cases[] = {
        {"element name", QStringLiteral("<Root><書/></Root>"), QStringLiteral("UTF-8")},
        {"attribute name", QStringLiteral("<Root 書=\"1\"/>"), QStringLiteral("UTF-8")},
        {"comment", QStringLiteral("<!-- 書 --><Root/>"), QStringLiteral("UTF-8")},
        {"processing instruction", QStringLiteral("<Root><?pi 書?></Root>"), QStringLiteral("UTF-8")},
        {"CDATA section", QStringLiteral("<Root><![CDATA[書<]]></Root>"), QStringLiteral("UTF-8")},
        {"GB2312 characters everywhere", QStringLiteral("<!-- 书 --><书 签=\"1\"><![CDATA[书]]></书>"),
         QStringLiteral("GB2312")},
        {"text and attribute values", QStringLiteral("<Root t=\"書\">書</Root>"), QStringLiteral("GB2312")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        // The body is loaded as UTF-8 and then written as GB2312. 書 is missing from GB2312 but 书
        // is in it, which decides whether the output stays GB2312.
        doc.loadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.body.toUtf8(), QStringLiteral("in.xml"));
        doc.setEncoding(QStringLiteral("GB2312"));
        const QByteArray written = doc.toBytes();
        XmlDocument back;
        ASSERT_NO_THROW(back.loadFromBytes(written, QStringLiteral("out.xml"))) << written.constData();
        EXPECT_EQ(back.encoding(), c.encodingWritten);
        // With both documents set to UTF-8, equal bytes show that the content survived whichever
        // encoding was written.
        doc.setEncoding(QStringLiteral("UTF-8"));
        back.setEncoding(QStringLiteral("UTF-8"));
        EXPECT_EQ(back.toBytes(), doc.toBytes()) << "the same document";
    }
}

TEST(XmlDocumentRead, Gb2312DeclaredFileWithGbkBytesIsRead)
{
    // Files written where "GB2312" meant code page 936 hold GBK characters.
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"gb2312\"?><Root><b t=\""
                             + platform::encodeAnsi(QStringLiteral("堃镕")) + "\"/></Root>";
    XmlDocument doc;
    doc.loadFromBytes(bytes, QStringLiteral("gbk.xml"));
    EXPECT_EQ(doc.encoding(), QStringLiteral("gb2312"));
    EXPECT_EQ(doc.documentElement().child(0).attribute(QStringLiteral("t")), QStringLiteral("堃镕"));
}

TEST(XmlDocumentRead, IndentationIsNoChildButCommentsAndTextAre)
{
    XmlDocument doc;
    doc.loadFromBytes("<Root>\r\n\t<a x=\"\"/>\n  <!-- note -->\n\t<b>  </b>\n\ttext<c>v</c>\n</Root>\n<!-- after -->",
                      QStringLiteral("t.xml"));
    const XmlNode root = doc.documentElement();
    // The five children are a, the comment, b, the text "text" and c. Whitespace-only text is not
    // counted, and the comment after the root is not a child of it.
    ASSERT_EQ(root.childCount(), 5);
    EXPECT_EQ(root.child(0).name(), QStringLiteral("a"));
    EXPECT_FALSE(root.child(1).isElement()) << "the comment";
    EXPECT_EQ(root.child(2).childCount(), 0) << "blank text is indentation";
    EXPECT_TRUE(root.child(2).isTextElement());
    EXPECT_FALSE(root.child(3).isElement()) << "real text between elements";
    // Indexes out of range, 5 or negative, give a null node rather than failing.
    EXPECT_TRUE(root.child(5).isNull());
    EXPECT_TRUE(root.child(-1).isNull());
    EXPECT_EQ(root.findChildElement(QStringLiteral("c")).text(), QStringLiteral("v"));
    EXPECT_TRUE(root.findChildElement(QStringLiteral("C")).isNull()) << "names match exactly";
    EXPECT_FALSE(root.isTextElement());
    EXPECT_TRUE(root.child(0).attribute(QStringLiteral("x")).isEmpty());
    // An empty attribute returns an empty non-null QString, while a missing one returns a null
    // QString.
    EXPECT_FALSE(root.child(0).attribute(QStringLiteral("x")).isNull()) << "present but empty";
    EXPECT_TRUE(root.child(0).attribute(QStringLiteral("y")).isNull()) << "missing";
    EXPECT_EQ(doc.encoding(), QString()) << "no declaration names none";
}

TEST(XmlDocumentRead, BadFilesThrowNamingTheFileAndKeepTheTree)
{
    TempAppDir app;
    XmlDocument doc;
    doc.loadFromBytes("<Root><kept/></Root>", QStringLiteral("good.xml"));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected;
    };
    // Each case's expected text must appear in the message: a line number for unclosed.xml and the
    // empty-file text for empty.xml, while "" matches any message. deep.xml nests 5000 elements.
    const QList<Case> cases = {
        {"unclosed.xml", "<Root>\n<a>\n</Root>", "第 3 行"},
        {"empty.xml", "", "空"},
        {"garbage.xml", QByteArray("\xFF\x00\x13garbage", 10), ""},
        {"two-roots.xml", "<a/><b/>", ""},
        {"unknown-encoding.xml", "<?xml version=\"1.0\" encoding=\"NO-SUCH\"?><a/>", ""},
        {"deep.xml", QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000), ""},
    };
    for (const Case& c : cases) {
        // app.write returns the written file's path, which is loaded straight away.
        const QString message = ErrorOfLoading(doc, app.write(c.name, c.bytes));
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(app.file(c.name)))) << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        // A failed load must leave the tree from good.xml in place.
        EXPECT_EQ(doc.documentElement().child(0).name(), QStringLiteral("kept")) << c.name;
    }
    EXPECT_FALSE(ErrorOfLoading(doc, app.file("missing.xml")).isEmpty());
    EXPECT_FALSE(ErrorOfLoading(doc, app.path()).isEmpty()) << "a folder";
}

TEST(XmlDocumentRead, EntitiesNeverReachOutsideTheFileNorExpand)
{
    TempAppDir app;
    const QString secret = app.write("secret.txt", "TOP-SECRET-CONTENT");
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    app.write("evil.dtd", "<!ENTITY leak SYSTEM \"" + secretUrl + "\">");
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [\n<!ENTITY l0 \"lol\">\n";
    // l0 is "lol" and each level holds ten references to the one below, so l12 would expand to
    // 10^12 copies of "lol", 3·10^12 characters.
    for (int i = 1; i <= 12; ++i) {
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">\n").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
    }
    laughs += "]>\n<Root><b title=\"&l12;\" pos=\"1\">&l12;</b></Root>";
    // Every load must throw: the expansion, an external entity in text and attribute, a parameter
    // entity pulling in a DTD, and an unparsed NDATA entity.
    const QList<QByteArray> hostile = {
        laughs,
        "<!DOCTYPE Root [<!ENTITY x SYSTEM \"" + secretUrl + "\">]><Root><b title=\"&x;\">&x;</b></Root>",
        "<!DOCTYPE Root [<!ENTITY % p SYSTEM \"" + QUrl::fromLocalFile(app.file("evil.dtd")).toEncoded()
            + "\"> %p;]><Root>&leak;</Root>",
        "<!DOCTYPE Root [<!ENTITY u SYSTEM \"" + secretUrl + "\" NDATA gif>]><Root/>",
    };
    for (const QByteArray& bytes : hostile) {
        XmlDocument doc;
        EXPECT_THROW(doc.loadFromBytes(bytes, QStringLiteral("evil.xml")), std::runtime_error) << bytes.constData();
    }
    // An external DTD is not fetched: its entities stay unknown and empty.
    XmlDocument doc;
    // Either outcome passes: the load throws, or the text does not contain the secret.
    try {
        doc.loadFromBytes("<!DOCTYPE Root SYSTEM \"" + QUrl::fromLocalFile(app.file("evil.dtd")).toEncoded()
                              + "\"><Root><b>&leak;</b></Root>",
                          QStringLiteral("dtd.xml"));
        EXPECT_FALSE(doc.documentElement().text().contains(QStringLiteral("SECRET")));
    } catch (const std::runtime_error&) {
        SUCCEED() << "refused is as good as not read";
    }
}

TEST(XmlDocumentSave, FailuresLeaveTheOldFileWhole)
{
    TempAppDir app;
    const QByteArray old = "<?xml version=\"1.0\"?>\n<Root/>\n";
    const QString path = app.write("Bookmark.xml", old);
    auto doc = TabbedDocument(QStringLiteral("GB2312"));
    // 2000 titles of 20 characters at two GB2312 bytes each come to 80000 bytes, far past the
    // 4096-byte cap.
    for (int i = 0; i < 2000; ++i) {
        doc->documentElement().appendElement(QStringLiteral("Bookmark")).setAttribute("title", QString(20, u'书'));
    }
    {
        FileSizeLimit full(4096);
        EXPECT_THROW(doc->save(path), std::runtime_error);
    }
    EXPECT_EQ(app.read("Bookmark.xml"), old);
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList{"Bookmark.xml"}) << "no temporary left";

    // The owner's read-only mark holds even for root.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    try {
        doc->save(path);
        FAIL() << "a read-only file was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("只读"))) << e.what();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(app.read("Bookmark.xml"), old);

    // A missing parent directory and an unknown encoding must both throw without touching the old
    // file.
    EXPECT_THROW(doc->save(app.file("missing/Bookmark.xml")), std::runtime_error);
    XmlDocument unknown;
    unknown.setEncoding(QStringLiteral("NO-SUCH"));
    unknown.addDocumentElement(QStringLiteral("Root"));
    EXPECT_THROW(unknown.save(path), std::runtime_error);
    EXPECT_EQ(app.read("Bookmark.xml"), old);

    // Once nothing blocks it, the same document saves and all 2000 children read back.
    doc->save(path);
    XmlDocument back;
    back.load(path);
    EXPECT_EQ(back.documentElement().childCount(), 2000);
}
