#pragma once

// What the tests of the shown text share: the corpus as a book, and the
// check that a text made in pieces is the one a single pass makes.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "transform/ShownText.h"

inline QString Corpus(qsizetype length = -1)
{
    QFile file(QStringLiteral(READER_CORPUS_DIR "/sample.utf8.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).left(length);
}

// `whole` holds what `expected` holds, and maps positions as it does every
// `stride` characters both ways.
inline void ExpectSameShownText(const TShownText& whole, const TShownText& expected, int sourceLength, int stride)
{
    ASSERT_EQ(whole.Text, expected.Text);
    for (int source = 0; source <= sourceLength; source += stride) {
        ASSERT_EQ(whole.toShown(source), expected.toShown(source)) << source;
    }
    for (int shown = 0; shown <= expected.Text.size(); shown += stride) {
        ASSERT_EQ(whole.toSource(shown), expected.toSource(shown)) << shown;
    }
}
