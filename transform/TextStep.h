#pragma once

#include <QString>
#include <QStringView>

#include "transform/PositionMap.h"

// One way of turning text into what is shown: a script conversion, the
// cleaning rules. A step sees whole lines and may be run on several
// stretches of a book at once.
class TTextStep {
public:
    virtual ~TTextStep() = default;
    // Appends `lines` as shown to `out`, and what replaced what to `map`.
    void apply(QStringView lines, QString& out, TPositionMap::TBuilder& map) const
    {
        if (!applyChanged(lines, out, map)) {
            out += lines;
            map.keep(int(lines.size()));
        }
    }
    // The same, except that lines that come out as they are may be left
    // out of `out` and `map`, sparing their copy; false then. A rule leaves
    // most stretches of a book alone.
    virtual bool applyChanged(QStringView lines, QString& out, TPositionMap::TBuilder& map) const = 0;
};
