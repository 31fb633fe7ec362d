#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// What a chapter fact is about; the wire names are the stored texts.
enum class ChapterFactKind { character, relationship, event, worldEntry, worldRule, faction, powerStage };

// How certain a fact is; the wire name is the member name.
enum class ChapterFactCertainty { observed, characterClaim, inferred, planned };

QString toWire(ChapterFactKind kind);
QString toWire(ChapterFactCertainty certainty);
// Exact comparison with each wire name (case and spaces count); nothing when none matches.
std::optional<ChapterFactKind> chapterFactKindFromWire(const QString &text);
std::optional<ChapterFactCertainty> chapterFactCertaintyFromWire(const QString &text);

// One fact a chapter analysis extracted, with the quote that backs it.
struct ChapterFact {
    QString localKey;
    ChapterFactKind kind = ChapterFactKind::character;
    QString canonicalName;
    QString statement;
    QString quote;
    // Offsets of the quote in the chapter text, each 0 or more; end >= start when both are set.
    std::optional<qint64> start;
    std::optional<qint64> end;
    ChapterFactCertainty certainty = ChapterFactCertainty::observed;
    std::optional<QString> entityId;
    QStringList importanceSignals;

    // Keys in the stored order; null offsets and a null entity id are left out.
    Json toJson() const;
    // Strict: nothing unless every rule of the stored form holds. Texts come back trimmed.
    static std::optional<ChapterFact> fromJson(const Json &value);

    bool operator==(const ChapterFact &) const = default;
};

// The facts of one chapter text, tied to that text's content hash.
struct ChapterFactSnapshot {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QString chapterId;
    QString sourceHash;
    QList<ChapterFact> facts;

    // Whether the facts describe the text with this content hash (compared trimmed; none
    // counts as empty). A snapshot without a source hash is fresh for nothing.
    bool isFreshFor(const std::optional<QString> &contentHash) const;

    Json toJson() const;
    // Nothing unless it is a version-1 object with non-blank ids and every fact readable:
    // one bad fact voids the whole snapshot.
    static std::optional<ChapterFactSnapshot> fromJson(const Json &value);

    bool operator==(const ChapterFactSnapshot &) const = default;
};

} // namespace inkvale
