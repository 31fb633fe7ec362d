/*
 * Looks up the compiled-in graph data and labels of a sample work by its id, and flattens both
 * into one text. The importer's signature carries that text after "analysis=", so what is written
 * here, and in which order, decides when a shipped sample counts as changed. Adding, dropping or
 * reordering a part therefore changes the signature even when the data stays the same.
 */
#include "features/model_essay/domain/model_essay_analysis_seed.h"

namespace inkvale {

// These words go into the signature text, so rewording one changes it for a seed that uses that
// alignment. Neutral leaves the switch and shares the final return with a value outside the enum.
QString factionAlignmentName(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous: return QStringLiteral("righteous");
    case FactionAlignment::evil: return QStringLiteral("evil");
    case FactionAlignment::neutral: break;
    }
    return QStringLiteral("neutral");
}

// The whole id must match: "essay-shushan-en" does not fall into the first branch although it
// begins with the Chinese id. Callers must handle null, as modelEssaySeedSignature does.
const ModelEssayAnalysisSeed *ModelEssayAnalysisSeed::forWorkId(const QString &workId) {
    if (workId == modelEssayChineseWorkId) return &chinese();
    if (workId == modelEssayEnglishWorkId) return &english();
    return nullptr;
}

const ModelEssayAnalysisLabels &ModelEssayAnalysisLabels::forWorkId(const QString &workId) {
    // Filled by position in the struct's declaration order, with the rhythm summary second. All
    // fields are QString, so two swapped entries would still compile.
    static const ModelEssayAnalysisLabels chineseLabels{
        QStringLiteral("节奏树"),
        QStringLiteral("外门弟子沈砚秋在一个雨夜卷入旧案，从守门人走到问剑者，也看清了宗门的来路。"),
        QStringLiteral("世界观"),
        QStringLiteral("成长阶梯"),
        QStringLiteral("阵营格局"),
        QStringLiteral("成长线"),
        QStringLiteral("时间轴"),
    };
    static const ModelEssayAnalysisLabels englishLabels{
        QStringLiteral("Rhythm Tree"),
        QStringLiteral("On a night of rain a gatekeeping disciple is drawn into an old wrong and climbs from guard to "
                       "challenger, learning what her sect was built on."),
        QStringLiteral("World Rules"),
        QStringLiteral("Power Ladder"),
        QStringLiteral("Faction Map"),
        QStringLiteral("Growth Arc"),
        QStringLiteral("Timeline"),
    };
    return workId == modelEssayEnglishWorkId ? englishLabels : chineseLabels;
}

QString modelEssaySeedSignature(const ModelEssayAnalysisSeed *seed, const QString &workId) {
    // Returns before the labels are read, so label changes don't affect a work without a seed.
    if (!seed) return QStringLiteral("none");
    const ModelEssayAnalysisLabels &labels = ModelEssayAnalysisLabels::forWorkId(workId);
    const QString bar = QStringLiteral("|");
    const QString colon = QStringLiteral(":");
    QString text = QStringLiteral("labels=") + labels.rhythmTitle + bar + labels.worldTitle + bar + labels.powerTitle +
                   bar + labels.factionTitle + bar + labels.growthTitle + bar + labels.timelineTitle + bar +
                   labels.rhythmSummary;
    text += QStringLiteral("||chapters=") + seed->chapterOutlines.join(bar);
    text += QStringLiteral("||rhythm=");
    // A major "A" with summary "s" over chapters 1 to 3 and one minor "B", "t", 1 to 2 gives
    // "A:s:1-3[B:t:1-2;]"; without minors the brackets stay empty.
    for (const ModelEssayRhythmMajorSeed &major : seed->rhythmMajors) {
        text += major.title + colon + major.summary + colon + QString::number(major.startChapter) + QLatin1Char('-') +
                QString::number(major.endChapter) + QLatin1Char('[');
        for (const ModelEssayRhythmMinorSeed &minor : major.minors) {
            text += minor.title + colon + minor.summary + colon + QString::number(minor.startChapter) +
                    QLatin1Char('-') + QString::number(minor.endChapter) + QLatin1Char(';');
        }
        text += QLatin1Char(']');
    }
    text += QStringLiteral("||world=");
    for (const ModelEssayWorldRuleSeed &rule : seed->worldRules) text += rule.title + colon + rule.content + QLatin1Char(';');
    text += QStringLiteral("||power=");
    for (const ModelEssayPowerStageSeed &stage : seed->powerStages) {
        text += stage.title + colon + stage.summary + colon + QString::number(stage.powerValue) + colon +
                stage.characterNames.join(QLatin1Char(',')) + QLatin1Char(';');
    }
    text += QStringLiteral("||faction=");
    for (const ModelEssayFactionRegionSeed &region : seed->factionRegions) {
        text += region.name + colon + region.summary + QLatin1Char('[');
        for (const ModelEssayFactionSeed &faction : region.factions) {
            // The alignment is written as a word, not as its enum number, so reordering the enum
            // leaves the signature alone.
            text += faction.name + colon + faction.summary + colon + factionAlignmentName(faction.alignment) + colon +
                    QString::number(faction.influence) + QLatin1Char(';');
        }
        text += QLatin1Char(']');
    }
    text += QStringLiteral("||growth=");
    for (const ModelEssayGrowthCharacterSeed &character : seed->growthCharacters) {
        // The colour is written as an unsigned decimal: 0xFF000000 becomes 4278190080.
        text += character.characterName + colon + character.role + colon + QString::number(character.color) +
                QLatin1Char('[');
        for (const ModelEssayGrowthEventSeed &event : character.events) {
            // Here chapterRange is text taken as it stands, unlike the numeric chapter bounds of
            // the rhythm part.
            text += event.title + colon + event.summary + colon + event.rhythmPoint + colon + event.location + colon +
                    event.chapterRange + QLatin1Char(';');
        }
        text += QLatin1Char(']');
    }
    return text;
}

} // namespace inkvale
