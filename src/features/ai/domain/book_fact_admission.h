#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// In this order; the curation planner maps them to update existing, propose new, keep
// chapter-only and review.
enum class BookFactAdmissionKind { existingUpdate, promoteNew, chapterOnly, reviewConflict };

QString memberName(BookFactAdmissionKind kind);

struct BookFactAdmissionDecision {
    BookFactAdmissionKind kind = BookFactAdmissionKind::chapterOnly;
    // A stored reason code ("unverified_evidence", "durable_world_constraint", ...).
    QString reason;

    bool operator==(const BookFactAdmissionDecision &) const = default;
};

// What one admission decision looks at.
struct BookFactAdmissionRequest {
    // A fact or block kind wire name ("character", "world_rule", ...).
    QString kind;
    bool hasExistingTarget = false;
    bool evidenceVerified = false;
    QString importance;
    // The suggestion mode, or empty.
    QString mode;
    bool authorOwnedTarget = false;
    QString statement;
    QString analysisRoleTier;
    QString worldCategory;
};

// The first matching rule decides: unverified evidence and author-owned targets go to review,
// other existing targets are updated, core characters, strongly important entities and
// durable world rules are promoted, everything else stays with its chapter.
BookFactAdmissionDecision decideBookFactAdmission(const BookFactAdmissionRequest &request);

// Whether a proposed name is a fragment of punctuation rather than a name: nothing is left
// once its punctuation and spaces go ("“”"), or its punctuation stands around one other
// character ("了，", "”林"). Such a name is never adopted without the author.
bool isPunctuationFragmentName(const QString &name);

// Whether the statement holds durable wording ("必须", "never", "must", ...). The words are
// found anywhere, case-insensitively, without word boundaries: "mustard" holds "must".
bool holdsDurableWording(const QString &statement);

// Whether a world-rule suggestion stays proposed for review instead of being applied with a
// chapter analysis: a created or updated world rule of category "rule" (not "law", unlike
// admission) without strong importance or durable wording. Reads "mode", "blockKind",
// "worldCategory", "analysisImportance" and "summary"; one of them holding something other
// than a string raises "json_type_error".
bool worldRuleSuggestionNeedsReview(const Json &payload);

} // namespace inkvale
