#pragma once

#include "features/model_essay/domain/model_essay_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace inkvale {

// A chapter after the scan: its title unchanged, its body in the editor's mention and
// scene-tag syntax.
struct ModelEssayScannedChapter {
    QString title;
    QString markdown;

    bool operator==(const ModelEssayScannedChapter &) const = default;
};

struct CharacterMentionAggregate {
    int count = 0;
    // Chapter index (its place in the scanned list) to the mentions there; chapters without
    // a mention have no entry.
    QMap<int, int> chapterCounts;

    bool operator==(const CharacterMentionAggregate &) const = default;
};

struct ModelEssaySemanticScanResult {
    QList<ModelEssayScannedChapter> chapters;
    // Canonical names in the order of their first mention.
    QStringList mentionedNames;
    QHash<QString, CharacterMentionAggregate> characterMentions;
};

struct ModelEssayCharacterCandidate {
    QString term;
    QString canonicalName;
};

// Names and aliases to the character's name, and the terms the running text is searched for,
// longest first.
class ModelEssayCharacterResolver {
public:
    ModelEssayCharacterResolver(const QList<ModelEssayCharacter> &characters, bool canonicalOnly);

    std::optional<QString> resolve(const QString &text) const;
    // Whether [start, end) of the term lies inside an occurrence of a strictly longer term.
    bool isEmbeddedInLongerCandidate(const QString &line, qsizetype end, const QString &term, qsizetype start) const;

    const QList<ModelEssayCharacterCandidate> &candidates() const { return _candidates; }

private:
    QList<ModelEssayCharacterCandidate> _candidates;
    QHash<QString, QString> _canonicalByName;
};

// Rewrites a sample work's chapters: a speaker before a speech verb and every safe
// occurrence of a name or alias become "@" and the character's name, scene-tag lines become
// "#tag" words, and the mentions are counted per character and chapter. Pure: no storage, no
// failures; scanning its own output again changes nothing.
class ModelEssaySemanticScanner {
public:
    explicit ModelEssaySemanticScanner(const QList<ModelEssayCharacter> &characters, bool canonicalOnly = false);

    ModelEssaySemanticScanResult scanChapters(const QList<ModelEssayChapter> &chapters) const;

    QString _normalizeLine(const QString &line) const;

private:
    QString _sceneTagLine(const QString &line) const;
    QString _speakerRule(const QString &line) const;
    QString _roleMentionRule(const QString &line) const;
    void _countMentions(const QString &line, int chapter, ModelEssaySemanticScanResult &result) const;

    ModelEssayCharacterResolver _resolver;
};

} // namespace inkvale
