#pragma once

#include "features/story/domain/faction_graph.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The design graphs compiled in for the shipped sample works: one seed per language.

struct ModelEssayRhythmMinorSeed {
    QString title;
    QString summary;
    int startChapter = 1;
    int endChapter = 1;
};

struct ModelEssayRhythmMajorSeed {
    QString title;
    QString summary;
    int startChapter = 1;
    int endChapter = 1;
    QList<ModelEssayRhythmMinorSeed> minors;
};

struct ModelEssayWorldRuleSeed {
    QString title;
    QString content;
};

struct ModelEssayPowerStageSeed {
    QString title;
    QString summary;
    int powerValue = 0;
    QStringList characterNames;
};

struct ModelEssayFactionSeed {
    QString name;
    QString summary;
    FactionAlignment alignment = FactionAlignment::neutral;
    int influence = 0;
};

struct ModelEssayFactionRegionSeed {
    QString name;
    QString summary;
    QList<ModelEssayFactionSeed> factions;
};

struct ModelEssayGrowthEventSeed {
    QString title;
    QString summary;
    // The title of a minor beat.
    QString rhythmPoint;
    QString location;
    QString chapterRange;
};

struct ModelEssayGrowthCharacterSeed {
    QString characterName;
    QString role;
    // ARGB.
    quint32 color = 0;
    QList<ModelEssayGrowthEventSeed> events;
};

struct ModelEssayAnalysisSeed {
    // One per chapter, in chapter order: the chapter summaries and the planned chapter count.
    QStringList chapterOutlines;
    QList<ModelEssayRhythmMajorSeed> rhythmMajors;
    QList<ModelEssayWorldRuleSeed> worldRules;
    QList<ModelEssayPowerStageSeed> powerStages;
    QList<ModelEssayFactionRegionSeed> factionRegions;
    QList<ModelEssayGrowthCharacterSeed> growthCharacters;

    static const ModelEssayAnalysisSeed &chinese();
    static const ModelEssayAnalysisSeed &english();
    // The shipped seed of a sample work id; none for any other work.
    static const ModelEssayAnalysisSeed *forWorkId(const QString &workId);
};

struct ModelEssayAnalysisLabels {
    QString rhythmTitle;
    QString rhythmSummary;
    QString worldTitle;
    QString powerTitle;
    QString factionTitle;
    QString growthTitle;
    QString timelineTitle;

    // English for the English sample, Chinese for every other work id.
    static const ModelEssayAnalysisLabels &forWorkId(const QString &workId);
};

// The two shipped sample works.
inline constexpr QLatin1StringView modelEssayChineseWorkId{"essay-shushan"};
inline constexpr QLatin1StringView modelEssayEnglishWorkId{"essay-shushan-en"};

// Everything of the seed and labels that shapes the graphs, as one text, so a change of the
// compiled-in data changes the import signature. "none" without a seed.
QString modelEssaySeedSignature(const ModelEssayAnalysisSeed *seed, const QString &workId);

// The enum's name as the signature writes it.
QString factionAlignmentName(FactionAlignment alignment);

} // namespace inkvale
