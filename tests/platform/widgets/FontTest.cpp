#include <gtest/gtest.h>

#include <QFont>
#include <climits>

#include "platform/widgets/Font.h"

// Config.ini may hold any integer as the font's Height or Size. What was
// read is what is written back; the size stored never overflows on its way
// between points and pixels, and the font that is drawn stays drawable.
TEST(Font, ExtremeSizesAreKeptAndTheDrawnFontStaysSane)
{
    struct Case {
        int points;
        int height;    // what Height() reports
        int drawnSize; // the QFont's point size
    };
    const Case cases[] = {
        {INT_MIN, INT_MAX, 1}, // 2863311530.7 pixels
        {-1610612736, INT_MAX, 1},
        {-1, 1, 1},
        {0, 0, 1},
        {1, -1, 1},
        {11, -15, 11}, // 14.67 pixels
        {400, -533, 400},
        {401, -535, 400},
        {1610612735, -2147483647, 400},
        {1610612736, INT_MIN, 400}, // exactly -2147483648 pixels
        {INT_MAX, INT_MIN, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        TFont font;
        font.SetSize(c.points);
        EXPECT_EQ(font.Size(), c.points);
        EXPECT_EQ(font.Height(), c.height);
        EXPECT_EQ(font.Font().pointSize(), c.drawnSize);
    }
}

// A height read from the settings becomes the size; the conversion rounds
// half away from zero and takes the height's magnitude, whatever its sign.
TEST(Font, ExtremeHeightsConvertWithoutOverflow)
{
    struct Case {
        int height;
        int points;
        int drawnSize;
    };
    const Case cases[] = {
        {INT_MIN, 1610612736, 400},
        {-2000000000, 1500000000, 400},
        {-14, 11, 11}, // 10.5 points
        {-1, 1, 1},
        {0, 0, 1},
        {1, 1, 1},
        {INT_MAX, 1610612735, 400}, // 1610612735.25 points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        TFont font;
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.points);
        EXPECT_EQ(font.Font().pointSize(), c.drawnSize);
        // Written back and read again, the size stays.
        TFont reread;
        reread.SetHeight(font.Height());
        EXPECT_EQ(reread.Size(), font.Size());
    }
}

// A font chosen in the font dialog keeps its own size in the settings and is
// drawn within the same bounds.
TEST(Font, AChosenFontIsDrawnWithinTheBounds)
{
    struct Case {
        const char* name;
        QFont chosen;
        int points;
        int drawnSize;
    };
    QFont big;
    big.setPointSize(1000);
    QFont bigPixels;
    bigPixels.setPixelSize(INT_MAX);
    QFont normal;
    normal.setPointSize(12);
    const Case cases[] = {
        {"1000 points", big, 1000, 400},
        {"INT_MAX pixels", bigPixels, 1610612735, 400},
        {"12 points", normal, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFont font;
        font.SetFont(c.chosen);
        EXPECT_EQ(font.Size(), c.points);
        EXPECT_EQ(font.Font().pointSize(), c.drawnSize);
    }
}
