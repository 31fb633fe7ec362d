#include "features/ai/data/book_graph_curation_planner.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "features/ai/domain/book_fact_admission.h"
#include "features/story/data/story_repository.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace inkvale {

namespace {

QString bookPlanEntityId(const BookFactEvidence &item) { return TextRules::trim(item.entityId.value_or(QString())); }

// The first signal naming strong importance, as the admission rules read it; empty when none.
QString bookPlanImportance(const QStringList &signals_) {
    static const QSet<QString> strong = {
        QStringLiteral("critical"), QStringLiteral("core"), QStringLiteral("central"), QStringLiteral("main"),
        QStringLiteral("major"),    QStringLiteral("high"), QStringLiteral("核心"),    QStringLiteral("主要"),
        QStringLiteral("关键"),     QStringLiteral("重要")};
    for (const QString &signal : signals_) {
        const QString normalized = TextRules::trim(signal).toLower();
        if (strong.contains(normalized)) return normalized;
    }
    return QString();
}

BookGraphPlanAction bookPlanActionOf(BookFactAdmissionKind kind) {
    switch (kind) {
    case BookFactAdmissionKind::existingUpdate:
        return BookGraphPlanAction::updateExisting;
    case BookFactAdmissionKind::promoteNew:
        return BookGraphPlanAction::proposeNew;
    case BookFactAdmissionKind::chapterOnly:
        return BookGraphPlanAction::keepChapterOnly;
    case BookFactAdmissionKind::reviewConflict:
        break;
    }
    return BookGraphPlanAction::review;
}

// What one plan call reads, each thing at most once.
struct BookPlanReads {
    StoryRepository &repository;
    QString workId;
    QHash<QString, StoryChapter> chapters;
    std::optional<QHash<QString, StoryChapterCard>> cards;
    QHash<QString, std::optional<ChapterFactSnapshot>> snapshots;
    QHash<QString, std::optional<StoryBlock>> blocks;

    QCoro::Task<std::optional<ChapterFactSnapshot>> snapshot(QString chapterId) {
        const auto cached = snapshots.constFind(chapterId);
        if (cached != snapshots.constEnd()) co_return *cached;
        if (!cards) {
            // One read of the work's cards serves every chapter of the call.
            cards.emplace();
            for (const StoryChapterCard &card : co_await repository.listChapterCards(workId)) {
                cards->insert(card.chapterId, card);
            }
        }
        std::optional<ChapterFactSnapshot> found;
        const auto chapter = chapters.constFind(chapterId);
        if (chapter != chapters.constEnd()) {
            const auto card = cards->constFind(chapterId);
            found = StoryRepository::freshChapterFactSnapshotFromCard(
                *chapter, card == cards->constEnd() ? std::nullopt : std::optional<StoryChapterCard>(*card));
        }
        if (found && found->sourceHash.isEmpty()) found.reset();
        snapshots.insert(chapterId, found);
        co_return found;
    }

    QCoro::Task<std::optional<StoryBlock>> block(QString blockId) {
        const auto cached = blocks.constFind(blockId);
        if (cached != blocks.constEnd()) co_return *cached;
        std::optional<StoryBlock> found = co_await repository.getBlock(blockId);
        if (found && found->workId != workId) found.reset();
        blocks.insert(blockId, found);
        co_return found;
    }

    QCoro::Task<bool> verified(BookFactCandidate candidate) {
        if (candidate.evidence.isEmpty()) co_return false;
        for (const BookFactEvidence &item : std::as_const(candidate.evidence)) {
            const auto chapter = chapters.constFind(item.chapterId);
            const QString current = chapter == chapters.constEnd() ? QString() : chapter->contentHash.value_or(QString());
            if (item.sourceHash.isEmpty() || item.sourceHash != current) co_return false;
            const std::optional<ChapterFactSnapshot> facts = co_await snapshot(item.chapterId);
            if (!facts || facts->sourceHash != TextRules::trim(item.sourceHash)) co_return false;
            const QString entityId = bookPlanEntityId(item);
            const bool backed = std::any_of(facts->facts.begin(), facts->facts.end(), [&](const ChapterFact &fact) {
                return fact.localKey == item.factLocalKey && fact.statement == item.statement &&
                       fact.kind == candidate.kind && fact.certainty == ChapterFactCertainty::observed &&
                       TextRules::trim(fact.entityId.value_or(QString())) == entityId;
            });
            if (!backed) co_return false;
        }
        co_return true;
    }
};

} // namespace

QString memberName(BookGraphPlanAction action) {
    switch (action) {
    case BookGraphPlanAction::updateExisting:
        return QStringLiteral("updateExisting");
    case BookGraphPlanAction::proposeNew:
        return QStringLiteral("proposeNew");
    case BookGraphPlanAction::keepChapterOnly:
        return QStringLiteral("keepChapterOnly");
    case BookGraphPlanAction::review:
        break;
    }
    return QStringLiteral("review");
}

Json BookGraphPlanEntry::toJson() const {
    Json out = Json::object();
    out["identityKey"] = json::string(evolution.candidate.identityKey);
    out["action"] = json::string(memberName(action));
    out["reason"] = json::string(reason);
    return out;
}

BookGraphPlanEntry planBookGraphCandidate(bool authorOwnedTarget, const BookEntityEvolution &evolution,
                                          bool hasTarget, bool verifiedStableSource) {
    BookGraphPlanEntry entry{evolution, BookGraphPlanAction::review, QString()};
    if (!verifiedStableSource) {
        entry.reason = QStringLiteral("stale_or_unverified_source");
    } else if (evolution.needsIdentityReview) {
        entry.reason = QStringLiteral("unresolved_entity_identity");
    } else if (!hasTarget) {
        entry.reason = QStringLiteral("stable_id_requires_target_resolution");
    } else {
        BookFactAdmissionRequest request;
        request.kind = toWire(evolution.candidate.kind);
        request.hasExistingTarget = true;
        request.evidenceVerified = true;
        request.importance = bookPlanImportance(evolution.candidate.importanceSignals);
        request.authorOwnedTarget = authorOwnedTarget;
        request.statement = evolution.latestState;
        const BookFactAdmissionDecision decision = decideBookFactAdmission(request);
        entry.action = bookPlanActionOf(decision.kind);
        entry.reason = decision.reason;
    }
    return entry;
}

QCoro::Task<QList<BookGraphPlanEntry>> buildBookGraphCurationPlan(QList<BookEntityEvolution> evolutions,
                                                                  StoryRepository &repository, QString workId) {
    BookPlanReads reads{repository, workId, {}, std::nullopt, {}, {}};
    for (const StoryChapter &chapter : co_await repository.listChapters(workId)) reads.chapters.insert(chapter.id, chapter);

    QList<BookGraphPlanEntry> plan;
    plan.reserve(evolutions.size());
    for (const BookEntityEvolution &evolution : std::as_const(evolutions)) {
        const BookFactCandidate &candidate = evolution.candidate;
        const QString kind = toWire(candidate.kind);
        const bool verified = co_await reads.verified(candidate);

        QSet<QString> ids;
        for (const BookFactEvidence &item : candidate.evidence) {
            const QString id = bookPlanEntityId(item);
            if (!id.isEmpty()) ids.insert(id);
        }
        const QString stableId = ids.size() == 1 ? *ids.begin() : QString();
        const bool stableIdentity =
            !stableId.isEmpty() &&
            std::all_of(candidate.evidence.begin(), candidate.evidence.end(),
                        [&](const BookFactEvidence &item) { return bookPlanEntityId(item) == stableId; }) &&
            candidate.identityKey == kind + QStringLiteral(":id:") + stableId;

        bool hasTarget = false;
        bool authorOwned = false;
        if (stableIdentity) {
            const std::optional<StoryBlock> block = co_await reads.block(stableId);
            if (block && block->kind == kind) {
                hasTarget = true;
                authorOwned = block->sourceType != QLatin1String("accepted_suggestion");
            }
        }
        plan.append(planBookGraphCandidate(authorOwned, evolution, hasTarget, verified && stableIdentity));
    }
    co_return plan;
}

QString bookGraphCandidateFingerprint(const BookFactCandidate &candidate) { return json::dump(candidate.toJson()); }

QString bookGraphProposalKey(const QList<BookFactEvidence> &evidence, const QString &latestState,
                             const QString &entityId, qint64 blockRevision) {
    QList<BookFactEvidence> sorted = evidence;
    std::stable_sort(sorted.begin(), sorted.end(), [](const BookFactEvidence &left, const BookFactEvidence &right) {
        if (left.chapterId != right.chapterId) return left.chapterId < right.chapterId;
        return left.factLocalKey < right.factLocalKey;
    });
    Json key = Json::array({"book005a:v2", json::string(entityId), blockRevision, json::string(latestState)});
    for (const BookFactEvidence &item : std::as_const(sorted)) {
        key.push_back(Json::array({json::string(item.chapterId), json::string(item.sourceHash),
                                   json::string(item.factLocalKey), json::string(item.statement),
                                   item.entityId ? json::string(*item.entityId) : Json()}));
    }
    return json::dump(key);
}

Json linkBookSemanticChanges(const QList<BookFactCandidate> &candidates, const QStringList &changes) {
    constexpr qsizetype maxAnchors = 6;
    Json linked = Json::array();
    for (const QString &line : changes) {
        const QString change = TextRules::trim(line);
        if (change.isEmpty()) continue;
        Json anchors = Json::array();
        for (const BookFactCandidate &candidate : candidates) {
            if (qsizetype(anchors.size()) >= maxAnchors) break;
            if (candidate.canonicalName.isEmpty() || !change.contains(candidate.canonicalName)) continue;
            for (const BookFactEvidence &item : candidate.evidence) {
                if (qsizetype(anchors.size()) >= maxAnchors) break;
                const QString statement = TextRules::trim(item.statement);
                if (statement.isEmpty() || !change.contains(statement)) continue;
                Json anchor = Json::object();
                anchor["identityKey"] = json::string(candidate.identityKey);
                anchor["chapterId"] = json::string(item.chapterId);
                anchor["sourceHash"] = json::string(item.sourceHash);
                anchor["factLocalKey"] = json::string(item.factLocalKey);
                anchors.push_back(std::move(anchor));
            }
        }
        const bool reviewRequired = anchors.empty();
        Json entry = Json::object();
        entry["change"] = json::string(change);
        entry["verifiedAnchors"] = std::move(anchors);
        entry["reviewRequired"] = reviewRequired;
        linked.push_back(std::move(entry));
    }
    return linked;
}

bool mayAutoApplyBookGraphEntry(const BookGraphPlanEntry &entry) {
    if (entry.action != BookGraphPlanAction::updateExisting || entry.evolution.needsIdentityReview) return false;
    const BookFactCandidate &candidate = entry.evolution.candidate;
    QSet<QString> chapters;
    for (const BookFactEvidence &item : candidate.evidence) chapters.insert(item.chapterId);
    if (candidate.evidence.size() < 3 || chapters.size() < 3) return false;
    const QString latest = TextRules::trim(entry.evolution.latestState);
    // Lengths in UTF-16 code units, as every check of AI output counts them.
    if (latest.isEmpty() || latest.size() > 200) return false;
    if (TextRules::trim(entry.evolution.firstState) != latest) return false;
    return std::all_of(candidate.evidence.begin(), candidate.evidence.end(),
                       [&](const BookFactEvidence &item) { return TextRules::trim(item.statement) == latest; });
}

} // namespace inkvale
