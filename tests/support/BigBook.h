#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <stdexcept>

#include "platform/CodePage.h"

// A GBK book of whole copies of about a megabyte of real text (the corpus's
// GBK sample, three times over), each ending at a line's end, written for
// real: no sparse file, every byte on disk, as a reader's book would be.
struct BigBook {
    BigBook(const QString& Path, int Megabytes)
        : path(Path)
        , copies(Megabytes)
    {
        QFile sample(QStringLiteral(READER_CORPUS_DIR "/sample.gbk.txt"));
        if (!sample.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read the corpus sample");
        }
        chunk = sample.readAll().repeated(3);
        chunkText = platform::decodeAnsi(chunk);
        QFile book(path);
        if (!book.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write the big book");
        }
        for (int i = 0; i < copies; ++i) {
            if (book.write(chunk) != chunk.size()) {
                throw std::runtime_error("cannot write the big book");
            }
        }
    }
    ~BigBook() { QFile::remove(path); }
    BigBook(const BigBook&) = delete;
    BigBook& operator=(const BigBook&) = delete;

    qint64 size() const { return qint64(copies) * chunk.size(); }
    qsizetype textLength() const { return qsizetype(copies) * chunkText.size(); }

    // Whether the text is the book's: its length, and its first, middle and
    // last copies of the chunk (comparing all of it would double the time).
    bool isTextOf(const QString& text) const
    {
        if (text.size() != textLength()) {
            return false;
        }
        for (int copy : {0, copies / 2, copies - 1}) {
            if (QStringView(text).mid(qsizetype(copy) * chunkText.size(), chunkText.size()) != chunkText) {
                return false;
            }
        }
        return true;
    }

    QString path;
    int copies;
    QByteArray chunk;
    QString chunkText;
};
