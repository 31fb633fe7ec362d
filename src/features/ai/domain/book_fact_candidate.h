#pragma once

#include "features/story/domain/chapter_fact_snapshot.h"
#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// One place where a fact about a book entity was observed; chapterId and factLocalKey
// together identify it.
struct BookFactEvidence {
    QString chapterId;
    // The content hash of the chapter version the fact was extracted from.
    QString sourceHash;
    QString factLocalKey;
    QString statement;
    std::optional<QString> entityId;

    bool operator==(const BookFactEvidence &) const = default;
};

// One entity of the book as seen across chapters.
struct BookFactCandidate {
    static constexpr qsizetype maxEvidence = 24;

    ChapterFactKind kind = ChapterFactKind::character;
    // "<wire kind>:id:<entity id>" (a stable identity) or "<wire kind>:name:<lower-cased name>".
    QString identityKey;
    // As first seen.
    QString canonicalName;
    // At most 24: the 12 earliest entries followed by the 12 most recent ones.
    QList<BookFactEvidence> evidence;
    // Distinct, ascending by code units.
    QStringList importanceSignals;

    bool hasStableIdentity() const;

    // Keys "kind", "identityKey", "canonicalName", "importanceSignals", "evidence"; an evidence
    // entry has "entityId" only when it holds one. The compact text of this map is the
    // candidate's fingerprint, so its form never changes.
    Json toJson() const;

    bool operator==(const BookFactCandidate &) const = default;
};

// A stored candidate, or nothing when any part of it is unusable: an unknown kind (case
// counts), an empty identity key, a blank name, an evidence element without its four texts,
// no evidence, or no non-blank signal.
std::optional<BookFactCandidate> bookFactCandidateFromJson(const Json &value);

// One candidate per entity from the fresh, observed, signalled, named non-event facts of the
// snapshots, in the order the entities were first seen. A snapshot counts only when its source
// hash equals the trimmed current hash of its chapter (`currentHashes`; none counts as empty).
QList<BookFactCandidate> collectBookFactCandidates(const QList<ChapterFactSnapshot> &snapshots,
                                                   const QHash<QString, QString> &currentHashes);

// One candidate per identity key: the first one's kind and name, every signal, every
// evidence entry once (under the cap) in input order.
QList<BookFactCandidate> mergeBookFactCandidates(const QList<BookFactCandidate> &candidates);

} // namespace inkvale
