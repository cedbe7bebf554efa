#pragma once

#include <QString>

// Turns a piece of text into the address of a search-result page; opening
// it is the caller's business.
class TArxWebSerach {
public:
    QString Google(const QString& Text) const;
    QString BaiDu(const QString& Text) const;
    QString TaoBao(const QString& Text) const;

    // Url followed by Text in code page 936, every byte percent-encoded; a
    // character the code page lacks arrives as "%3F".
    QString WebSerach(const QString& Url, const QString& Text) const;

    // Each address up to and including the key whose value is the text.
    static const QString FGoogleURL;
    static const QString FBaiDuURL;
    static const QString FTaoBaoURL;
};
