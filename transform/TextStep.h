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
    virtual void apply(QStringView lines, QString& out, TPositionMap::TBuilder& map) const = 0;
};
