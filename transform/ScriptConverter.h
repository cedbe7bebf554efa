#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "transform/PhraseTable.h"
#include "transform/PositionMap.h"
#include "transform/Script.h"
#include "transform/TextStep.h"

// Converts text between Simplified and Traditional characters exactly as
// OpenCC's converter for the same configuration does, with OpenCC's own
// dictionaries, but from tables built for UTF-16 text: OpenCC converts a
// few megabytes a second, a book is tens of megabytes.
class TScriptConverter : public TTextStep {
public:
    // Loads OpenCC's configuration file and the dictionaries it names;
    // throws std::runtime_error when they cannot be read.
    explicit TScriptConverter(const QString& configFile);

    // The converter for `script`, loaded once and shared; null for
    // TScript::None. Throws as the constructor does.
    static std::shared_ptr<const TScriptConverter> For(TScript script);
    static QString ConfigFile(TScript script);

    // Appends `text` converted to `out` and how its stretches were
    // replaced to `map`, always: most characters convert to themselves, so
    // telling whether any did not would cost a pass of its own. Any range of
    // whole lines converts as it would within the whole text.
    bool applyChanged(QStringView text, QString& out, TPositionMap::TBuilder& map) const override;
    QString convert(QStringView text) const;

private:
    struct TPiece {
        int Source;
        int Shown;
    };
    void convertLines(QStringView text, QString& out, TPositionMap::TBuilder& map) const;
    void convertSegmented(QStringView text, QString& out, TPositionMap::TBuilder& map) const;
    void convertSegment(QStringView segment, QString& out, TPositionMap::TBuilder& map) const;
    // One step of the chain over `text`; true when every match kept its
    // length. What was replaced goes to `map` or `pieces` when given.
    static bool applyStage(const TPhraseTable& stage, QStringView text, QString& out, TPositionMap::TBuilder* map,
                           std::vector<TPiece>* pieces = nullptr);
    void mapSegment(QStringView segment, TPositionMap::TBuilder& map) const;
    bool applyChain(QStringView text, QString& out) const;

    std::vector<TPhraseTable> FStages;
    // Whether cutting the text into OpenCC's segments can change nothing,
    // so that the chain may run over whole lines.
    bool FSegmentsIrrelevant = false;
    // Only where they can: an empty table would still hold half a megabyte.
    std::optional<TPhraseTable> FSegmentation;
};
