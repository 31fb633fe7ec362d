#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class ForeshadowingStatus { planted, paidOff, abandoned };
enum class ForeshadowingImportance { main, sub, flavor };
// The declaration order is the audit's sort order (with modelUnresolvedMissing moved last).
enum class ForeshadowingAuditKind { overdue, chapterDeleted, modelUnresolvedMissing, modelResolvedButPlanted, duplicateThread };

QString toStorage(ForeshadowingStatus status);
QString toStorage(ForeshadowingImportance importance);
// A storage name gives its member; "resolved" gives paidOff; anything else planted.
ForeshadowingStatus foreshadowingStatusFromStorage(const std::optional<QString> &value);
// A storage name gives its member; anything else sub.
ForeshadowingImportance foreshadowingImportanceFromStorage(const std::optional<QString> &value);

// Where a foreshadowing was planted or paid off.
struct ForeshadowingAnchor {
    // Never blank.
    QString chapterId;
    std::optional<qint64> paragraphIndex;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;
    // Trimmed.
    QString excerpt;

    // An object with a non-blank "chapterId" text gives an anchor (numbers truncated,
    // values of another type left out); anything else nothing.
    static std::optional<ForeshadowingAnchor> fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const ForeshadowingAnchor &) const = default;
};

// The read model of one "foreshadowing" block.
struct ForeshadowingEntry {
    QString id;
    QString workId;
    QString title;
    // The description.
    QString summary;
    std::optional<ForeshadowingAnchor> plant;
    std::optional<ForeshadowingAnchor> payoff;
    ForeshadowingStatus status = ForeshadowingStatus::planted;
    ForeshadowingImportance importance = ForeshadowingImportance::sub;
    QString thread;
    QString payoffHint;
    QString abandonedReason;
    QString relatedCharacter;
    // "manual", "annotation" or "ai".
    QString origin = QStringLiteral("manual");

    // From a decoded payload (an empty object when the block's payload is not one). Texts of
    // another JSON type read as empty.
    static ForeshadowingEntry fromBlock(const Json &payload, const QString &blockId, const QString &workId,
                                        const QString &title, const QString &summary);
    // The block payload, version 2; absent anchors are written as null.
    Json toPayload() const;
    // Marks the entry paid off, abandoned or planted again; the reason and payoff are
    // replaced only when given.
    ForeshadowingEntry copyWith(ForeshadowingStatus newStatus, std::optional<QString> newAbandonedReason = std::nullopt,
                                std::optional<ForeshadowingAnchor> newPayoff = std::nullopt) const;

    bool operator==(const ForeshadowingEntry &) const = default;
};

// What block creation needs: the work, the description and where it was planted.
struct ForeshadowingDraft {
    QString workId;
    QString description;
    ForeshadowingAnchor plant;

    // The trimmed description, cut to 30 UTF-16 units (never inside a surrogate pair).
    QString resolvedTitle() const;

    bool operator==(const ForeshadowingDraft &) const = default;
};

// One finding of the audit; fields a kind does not use hold "" or 0.
struct ForeshadowingAuditItem {
    ForeshadowingAuditKind kind = ForeshadowingAuditKind::overdue;
    QString title;
    qint64 count = 0;
    QString thread;
    QString text;

    bool operator==(const ForeshadowingAuditItem &) const = default;
};

// Chapters a planted foreshadowing may wait before it counts as overdue.
inline constexpr qint64 foreshadowingOverdueDistance = 30;
// A thread of the book analysis matches an entry from this similarity on.
inline constexpr double foreshadowingThreadMatchScore = 0.5;
// A resolution names an entry from this similarity on ...
inline constexpr double foreshadowingResolutionMinScore = 0.34;
// ... and only when it leads the next candidate of its group by at least this much.
inline constexpr double foreshadowingResolutionMinLead = 0.12;

// 0..1: whitespace-insensitive; containment scores 0.6 + 0.4 x length ratio; otherwise the
// Jaccard index of the UTF-16 bigram sets.
double foreshadowingSimilarity(const QString &a, const QString &b);

// Checks entries against the chapters (id -> position) and the latest book analysis's
// resolved and unresolved threads.
QList<ForeshadowingAuditItem> auditForeshadowings(const QHash<QString, qint64> &chapterPositions,
                                                  const QList<ForeshadowingEntry> &entries,
                                                  const QStringList &resolvedThreads,
                                                  const QStringList &unresolvedThreads);

// The planted entry that `text`, found in `chapterId`, most likely pays off; nothing when no
// candidate scores enough or the best one is not clearly ahead within its group.
std::optional<ForeshadowingEntry> pickForeshadowingForResolution(const QList<ForeshadowingEntry> &entries,
                                                                 const QString &text, const QString &chapterId);

// An AI suggestion merged into a block payload (empty when the block is being created).
Json mergeForeshadowingSuggestionPayload(const Json &evidence, const Json &existingPayload, const QString &chapterId,
                                         const Json &suggestionPayload);

} // namespace inkvale
