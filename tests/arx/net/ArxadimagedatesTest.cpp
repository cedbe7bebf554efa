/*
 * Tests the advertisement list loader against a local HTTP server. Each test serves a
 * configuration document built with AdConfig, points AdUrl at it, calls Execute, and then reads
 * the entries through GetCount and GetItem. The fixture's server records every request, so the
 * tests can check both the parsed entries and which pictures were fetched, in what order. Cases
 * cover decoding by format, which documents are accepted, INI rules for repeats and case, bounds
 * on count, and cancelling from another thread.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "arx/net/Arxadimagedates.h"
#include "platform/MemIniFile.h"
#include "tests/arx/net/AdSite.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"

namespace {

// The server and the list last for a whole test, so a later Execute in the same test reuses this
// list object and sees the server's latest replies.
class AdImageDatesTest : public ::testing::Test {
protected:
    // Loads a fresh list from the server's configuration.
    void Load(const QByteArray& config)
    {
        // The reply is registered before Execute so that the configuration request finds it. A
        // later reply for the same path changes what that path serves.
        server.reply("/ad_cfg.php", 200, config);
        dates.AdUrl = server.url("/ad_cfg.php?id=page_turn");
        dates.Execute();
    }

    LocalHttpServer server;
    TArxAdImageDates dates;
};

TEST_F(AdImageDatesTest, ReadsEveryEntryAndDecodesThePicturesItsFormatsName)
{
    server.reply("/a.jpg", 200, EncodedPicture("JPEG", 20, 10, Qt::red));
    server.reply("/b.png", 200, EncodedPicture("PNG", 30, 10, Qt::blue));
    // Entry 0 names its format "JPG" in capitals and gets JPEG data, so it decodes at 20 by 10.
    // Entry 1 says "png", which the list fetches but does not decode. Count "3" adds a third entry
    // that has no section, so all its fields are empty.
    Load(AdConfig({{server.url("/a.jpg"), "JPG", "http://a.example.com/", "a.jpg", "第一条"},
                   {server.url("/b.png"), "png", "http://b.example.com/"}},
                  "3"));

    // GetCount follows the count key, not the number of sections: here it is 3, with two [adN]
    // sections.
    ASSERT_EQ(dates.GetCount(), 3) << "count says three, though only two sections exist";
    const TArxAdImageDate* first = dates.GetItem(0);
    EXPECT_EQ(first->Picture.size(), QSize(20, 10));
    EXPECT_EQ(first->AdDate->image_url, server.url("/a.jpg"));
    EXPECT_EQ(first->AdDate->image_format, "JPG");
    EXPECT_EQ(first->AdDate->file_name, "a.jpg");
    EXPECT_EQ(first->AdDate->link_url, "http://a.example.com/");
    EXPECT_EQ(first->AdDate->text, "第一条");
    EXPECT_TRUE(dates.GetItem(1)->Picture.isNull()) << "png is no format of the banner's, though fetched";
    EXPECT_EQ(dates.GetItem(1)->AdDate->link_url, "http://b.example.com/");
    EXPECT_TRUE(dates.GetItem(2)->Picture.isNull());
    EXPECT_TRUE(dates.GetItem(2)->AdDate->image_url.isEmpty());
    // An index at or past the count throws std::out_of_range rather than returning null.
    EXPECT_THROW(dates.GetItem(3), std::out_of_range);

    const auto seen = server.requests();
    // The configuration is requested first, then each picture in entry order. The third entry's
    // empty address is skipped, so there is no fourth request.
    ASSERT_EQ(seen.size(), 3u) << "the configuration, then each picture in turn; the empty address is not fetched";
    EXPECT_EQ(seen[0].target, "/ad_cfg.php?id=page_turn");
    EXPECT_EQ(seen[1].target, "/a.jpg");
    EXPECT_EQ(seen[2].target, "/b.png");
}

TEST_F(AdImageDatesTest, EachFormatHasItsDecoderAndABadPictureLeavesOnlyItsOwnEntryEmpty)
{
    QByteArray corruptJpeg = EncodedPicture("JPEG", 40, 40, Qt::green);
    // The JPEG is cut to a third of its length and then padded with 64 bytes of 0xff. Its header
    // stays readable but the image data cannot be decoded.
    corruptJpeg.truncate(corruptJpeg.size() / 3);
    corruptJpeg.append(QByteArray(64, '\xff'));
    server.reply("/ok.bmp", 200, EncodedPicture("BMP", 8, 4, Qt::white));
    server.reply("/ok.gif", 200, GifPicture());
    server.reply("/bad.jpg", 200, QByteArray("<html>not found</html>"));
    server.reply("/cut.jpg", 200, corruptJpeg);
    server.reply("/png-called.jpg", 200, EncodedPicture("PNG", 8, 8, Qt::white));
    // A 1500 by 1500 bitmap is a well-formed file, yet the table below expects no picture for it.
    server.reply("/huge.bmp", 200, EncodedPicture("BMP", 1500, 1500, Qt::white));
    server.reply("/empty.jpg", 200, QByteArray());
    server.reply("/ok.jpeg", 200, EncodedPicture("JPEG", 5, 5, Qt::black));
    Load(AdConfig({{server.url("/ok.bmp"), "bmp"},
                   {server.url("/ok.gif"), "GIF"},
                   {server.url("/bad.jpg"), "jpg"},
                   {server.url("/cut.jpg"), "jpg"},
                   {server.url("/png-called.jpg"), "jpg"},
                   {server.url("/huge.bmp"), "bmp"},
                   {server.url("/empty.jpg"), "jpg"},
                   {server.url("/missing.jpg"), "jpg"},
                   {server.url("/ok.jpeg"), "jpeg"}}));

    ASSERT_EQ(dates.GetCount(), 9);
    // Only the BMP, the GIF and the JPEG named "jpeg" decode. HTML under "jpg", the cut JPEG, PNG
    // data named "jpg", the oversized bitmap, an empty body and a path the server has no reply for
    // each leave only their own entry empty.
    const QSize expected[] = {{8, 4}, {1, 1}, {}, {}, {}, {}, {}, {}, {5, 5}};
    for (int i = 0; i < dates.GetCount(); ++i) {
        const QImage& picture = dates.GetItem(i)->Picture;
        EXPECT_EQ(picture.isNull() ? QSize() : picture.size(), expected[i]) << dates.GetItem(i)->AdDate->image_url.toStdString();
    }
}

TEST_F(AdImageDatesTest, OnlyADocumentFlaggedQvadReplacesTheList)
{
    // The image address is empty, so this load fetches no picture and leaves a single entry whose
    // link marks it as the kept one.
    Load(AdConfig({{"", "jpg", "http://kept.example.com/"}}));
    ASSERT_EQ(dates.GetCount(), 1);

    // Refused cases: a flag value in capitals, a flag turned into a comment, flag keys written
    // before any section heading, an empty body, and a non-200 status.
    const struct {
        const char* what;
        int status;
        QByteArray body;
    } refused[] = {
        {"value in capitals", 200, AdConfig({{}, {}}, {}, "flag=QVAD")},
        {"no flag", 200, AdConfig({{}, {}}, {}, "; flag=qvad")},
        {"flag before any section", 200, "flag=qvad\r\ncount=2\r\n[set]\r\n"},
        {"empty body", 200, ""},
        {"error status", 404, AdConfig({{}, {}})},
    };
    for (const auto& c : refused) {
        server.reply("/ad_cfg.php", c.status, c.body);
        dates.Execute();
        ASSERT_EQ(dates.GetCount(), 1) << c.what;
        EXPECT_EQ(dates.GetItem(0)->AdDate->link_url, "http://kept.example.com/") << c.what;
    }

    // Nothing listens on this port, so the configuration request fails, and that also leaves the
    // list unchanged.
    dates.AdUrl = QStringLiteral("http://127.0.0.1:%1/ad_cfg.php").arg(LocalHttpServer::unusedPort());
    dates.Execute();
    EXPECT_EQ(dates.GetCount(), 1) << "no network";

    // Spaces around '=' and a key in capitals are still accepted. Key names ignore case, while the
    // flag's value "qvad" must match exactly.
    Load(AdConfig({{}, {}}, {}, "FLAG = qvad"));
    EXPECT_EQ(dates.GetCount(), 2) << "key names ignore case";
}

TEST_F(AdImageDatesTest, TheFirstOccurrenceOfASectionOrKeyCountsAndNamesIgnoreCase)
{
    // "[SET]" and "[AD0]" match in any case. The first count=1 beats count=5 and the first
    // link_url wins, with its spaces trimmed. The repeated [ad0] section still supplies text, a
    // key the first section lacks.
    Load("[SET]\r\nflag=qvad\r\ncount=1\r\ncount=5\r\n"
         "[AD0]\r\nLINK_URL = http://first.example.com/ \r\nlink_url=http://second.example.com/\r\n"
         "[ad0]\r\ntext=later section\r\n");
    ASSERT_EQ(dates.GetCount(), 1);
    EXPECT_EQ(dates.GetItem(0)->AdDate->link_url, "http://first.example.com/");
    EXPECT_EQ(dates.GetItem(0)->AdDate->text, "later section") << "a key only the repeated section has";
}

TEST_F(AdImageDatesTest, CountsThatAreNoNumberNegativeOrHugeAreBounded)
{
    const struct {
        const char* count;
        int entries;
    } cases[] = {{"two", 0}, {"-3", 0}, {"0", 0}, {"2147483647", TArxAdImageDates::MaxCount}};
    for (const auto& c : cases) {
        // Each case uses a fresh list, so the expected count does not depend on whether a
        // zero-count document replaces an earlier list or keeps it.
        TArxAdImageDates fresh;
        fresh.AdUrl = server.url("/ad_cfg.php");
        server.reply("/ad_cfg.php", 200, AdConfig({}, c.count));
        fresh.Execute();
        EXPECT_EQ(fresh.GetCount(), c.entries) << c.count;
    }
}

TEST_F(AdImageDatesTest, CancelEndsAHangingPictureRequestAndSkipsTheRest)
{
    // hang keeps this request open with no answer, so the picture fetch blocks.
    server.hang("/slow.jpg");
    server.reply("/ad_cfg.php", 200, AdConfig({{server.url("/slow.jpg"), "jpg"}, {server.url("/next.jpg"), "jpg"}}));
    dates.AdUrl = server.url("/ad_cfg.php");
    // Execute runs on its own thread so the test thread can call Cancel while the fetch waits.
    std::thread load([this] { dates.Execute(); });
    // Two recorded requests mean the configuration has been read and the hanging picture request
    // has begun.
    while (server.requests().size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QElapsedTimer clock;
    clock.start();
    // Cancel from another thread ends the blocked fetch. The 5000 ms bound shows it does not wait
    // for a client time-out.
    dates.Cancel();
    load.join();
    EXPECT_LT(clock.elapsed(), 5000) << "well within the client's time-out";
    EXPECT_EQ(server.requests().size(), 2u) << "the second picture is not fetched";
    // The list keeps only the entry whose fetch was under way; the second entry is never reached.
    EXPECT_EQ(dates.GetCount(), 1);
}

TEST(AdImageDate, SetAdDateCopiesAllFiveSettings)
{
    // The five values follow TArxAdDate's field order: image_url, image_format, file_name,
    // link_url, text.
    const TArxAdDate source{"http://i/a.gif", "gif", "a.gif", "http://l/", "文字"};
    TArxAdImageDate entry;
    entry.SetAdDate(&source);
    EXPECT_EQ((QStringList{entry.AdDate->image_url, entry.AdDate->image_format, entry.AdDate->file_name,
                           entry.AdDate->link_url, entry.AdDate->text}),
              (QStringList{"http://i/a.gif", "gif", "a.gif", "http://l/", "文字"}));
}

} // namespace
