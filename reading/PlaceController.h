#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "library/BookPlace.h"

class TLibrary;
class TTextView;

// The place of the book on show, kept in the library: where a book opens,
// what is noted of it while it is read, and the switch that keeps places
// at all.
class TPlaceController : public QObject {
    Q_OBJECT
public:
    // How far into the book the reader is; no chapter while they are
    // being found, or in a book without them.
    struct TProgress {
        double Percent = 0;
        QString Chapter;
    };
    using TProgressSource = std::function<TProgress()>;
    // From a position in the text shown to one in the text the file holds.
    using TPositionMap = std::function<int(int)>;

    TPlaceController(TLibrary* library, TTextView* view, TProgressSource progress, QObject* parent);

    bool Remember() const { return FRemember; }
    // Under the old setting: switched off, the place reached so far is
    // kept; switched on, the book shown is remembered from its next move.
    void SetRemember(bool remember);

    // Where the book at `path` opens; nothing when places are not kept or
    // the book was never read.
    std::optional<TBookPlace> PlaceOf(const QString& path) const;
    // The book read last, when places are kept; else empty.
    QString LastBook() const;

    // The book at `path` is now in the view, read in `readAs`, which the
    // reader chose or (`chosen` is TBookPlace::NoEncoding) the reader found.
    // The same book shown again, in another encoding, keeps the chapter rule
    // and the look chosen for it.
    void Shown(const QString& path, int chosen, int readAs);
    // The view shows no book: a load failed. Its remembered place stays.
    void Cleared();
    // The book in the view, empty before the first.
    const QString& ShownFile() const { return FShown.FileName; }
    const QString& ChapterRule() const { return FShown.ChapterRule; }
    void SetChapterRule(const QString& rule);
    // The encoding chosen for the book shown, TBookPlace::NoEncoding when
    // it is found each time.
    int Encoding() const { return FShown.Encoding; }
    // How the book shown is to look, kept like its chapter rule, and how
    // the book at `path` is.
    const TBookLook& Look() const { return FShown.Look; }
    TBookLook LookOf(const QString& path) const;
    void SetLook(const TBookLook& look);
    // Places are kept in the file's text, whatever the view shows of it.
    void SetPositionMap(TPositionMap toSource) { FToSource = std::move(toSource); }

    // The sentence the voice is reading, which is the place while it reads
    // (the page may be elsewhere); -1 when the voice is silent.
    void SetListening(int position);

    // Where the reader is in the file's text: the voice's sentence while
    // it reads, else the top of the page.
    int Position() const;

    // Notes the place reached in the book on show; written only when it
    // moved, so an idle reader's disk is left alone.
    void Note();

signals:
    // Another book, or the same one read anew, replaced the text; or the
    // view was emptied.
    void BookChanged();

private:
    TLibrary* FLibrary;
    TTextView* FView;
    TProgressSource FProgress;
    TPositionMap FToSource = [](int shown) { return shown; };
    bool FRemember = true;
    TBookPlace FShown;
    std::optional<TBookPlace> FNoted; // as last written, LastRead aside
    int FListening = -1;
};
