#pragma once

#include <QString>

// How the reader likes to listen, kept in a file of ours beside the other
// settings: the voice, the pace and the sleep timer chosen last.
struct TReadAloudSettings {
    // The timer's choices besides a number of minutes.
    static constexpr int NoTimer = 0;
    static constexpr int ChapterEnd = -1;
    static constexpr int SlowestRate = -10;
    static constexpr int FastestRate = 10;

    QString Voice; // empty: the service's best Chinese voice
    int Rate = 0;  // SlowestRate to FastestRate
    int Timer = NoTimer;

    bool operator==(const TReadAloudSettings&) const = default;

    // Whether the reader ever listened, so the service is worth waking
    // before they ask.
    static bool Exist(const QString& fileName);
    // Values out of range, or a file that cannot be read, give defaults.
    static TReadAloudSettings Load(const QString& fileName);
    // Throws std::runtime_error naming the file when it cannot be written.
    void Save(const QString& fileName) const;
};
