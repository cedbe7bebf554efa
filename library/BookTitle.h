#pragma once

#include <QString>

// A book's title and author as a plain-text book gives them: from the
// shapes web novels' file names take, and from an "作者：" line near the
// start of the text.
struct TBookTitle {
    QString Title;
    QString Author;
    bool operator==(const TBookTitle&) const = default;

    // 《书名》作者：某某, 书名-作者, 书名 作者, 书名作者：某某 or 书名; the
    // name without its folder and extension.
    static TBookTitle FromFileName(const QString& baseName);
    // The author an "作者：" line among the first lines of the text names;
    // empty when none does.
    static QString AuthorInText(const QString& start);
};
