#pragma once

#include <QString>

#include "transform/Script.h"

// What the reader chose for books they have not chosen for yet, kept in a
// file of ours beside the other settings.
struct TTransformSettings {
    TScript DefaultScript = TScript::None;

    bool operator==(const TTransformSettings&) const = default;

    // Unknown values, or a file that cannot be read, give defaults.
    static TTransformSettings Load(const QString& fileName);
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const QString& fileName) const;
};
