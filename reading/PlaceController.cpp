/*
 * Keeps the place of the book on show in the library. Shown fills FShown from the file and, for a
 * new book, from its remembered place. Note writes the position, percent and chapter when they
 * differ from what was last written. While remembering is off nothing is read or written, and a
 * voice position set by SetListening takes the place of the view's top.
 */
#include "reading/PlaceController.h"

#include <QDateTime>
#include <QFileInfo>

#include "library/Library.h"
#include "view/TextView.h"

TPlaceController::TPlaceController(TLibrary* library, TTextView* view, TProgressSource progress, QObject* parent)
    : QObject(parent)
    , FLibrary(library)
    , FView(view)
    , FProgress(std::move(progress))
{
}

void TPlaceController::SetRemember(bool remember)
{
    // Note runs under the old setting: switching off writes a last place, while switching on
    // writes nothing until the next Note.
    Note();
    FRemember = remember;
}

std::optional<TBookPlace> TPlaceController::PlaceOf(const QString& path) const
{
    return FRemember ? FLibrary->Find(path) : std::nullopt;
}

QString TPlaceController::LastBook() const
{
    return FRemember ? FLibrary->LastBook() : QString();
}

void TPlaceController::Shown(const QString& path, int chosen, int readAs)
{
    FListening = -1;
    emit BookChanged();
    // The same book by BookKey keeps its chapter rule, chapter and look. Another book takes them
    // from its remembered place, or from defaults.
    if (BookKey(FShown.FileName) != BookKey(path)) {
        const std::optional<TBookPlace> place = PlaceOf(path);
        FShown.ChapterRule = place ? place->ChapterRule : QString();
        FShown.Chapter = place ? place->Chapter : QString();
        FShown.Look = place ? place->Look : TBookLook();
    }
    const QFileInfo file(path);
    FShown.FileName = path;
    FShown.Encoding = chosen;
    FShown.ReadAs = readAs;
    FShown.Size = file.size();
    FShown.Modified = file.lastModified().toMSecsSinceEpoch();
    // Clearing FNoted makes the following Note write even a place equal to the last one written.
    FNoted.reset();
    Note();
}

void TPlaceController::Cleared()
{
    FListening = -1;
    FShown.FileName.clear();
    FNoted.reset();
    emit BookChanged();
}

void TPlaceController::SetListening(int position)
{
    FListening = position;
}

void TPlaceController::SetChapterRule(const QString& rule)
{
    FShown.ChapterRule = rule;
    Note();
}

TBookLook TPlaceController::LookOf(const QString& path) const
{
    if (BookKey(FShown.FileName) == BookKey(path)) {
        return FShown.Look;
    }
    const std::optional<TBookPlace> place = PlaceOf(path);
    return place ? place->Look : TBookLook();
}

void TPlaceController::SetLook(const TBookLook& look)
{
    FShown.Look = look;
    Note();
}

int TPlaceController::Position() const
{
    return FToSource(FListening >= 0 ? FListening : FView->topPosition());
}

void TPlaceController::Note()
{
    if (FShown.FileName.isEmpty() || !FRemember) {
        return;
    }
    TBookPlace place = FShown;
    place.Position = Position();
    const TProgress progress = FProgress();
    place.Percent = progress.Percent;
    // While the chapters are still being found the one noted last stands.
    if (!progress.Chapter.isEmpty()) {
        place.Chapter = progress.Chapter;
    }
    if (place == FNoted) {
        return;
    }
    // FNoted and the chapter change only after a successful Record, so a failed write is tried
    // again on the next Note.
    if (FLibrary->Record(place)) {
        FNoted = place;
        FShown.Chapter = place.Chapter;
    }
}
