#include "features/ai/data/book_graph_suggestion_bridge.h"

#include "app/diagnostics/app_diagnostics.h"
#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_suggestion_draft.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QLatin1StringView bookBridgeSource{"book_graph_suggestion_bridge"};
constexpr QLatin1StringView bookBridgeSubType{"book_graph_update"};

// Stored prompts and payloads are read through the one JSON entry and its limits; text
// that is not JSON reads as nothing.
std::optional<Json> bookBridgeObject(const QString &text) {
    std::optional<Json> value = json::tryParse(text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

std::optional<QString> bookBridgeCurationKey(const QString &promptJson) {
    const std::optional<Json> prompt = bookBridgeObject(promptJson);
    if (!prompt) return std::nullopt;
    const auto key = prompt->find("bookCurationKey");
    if (key == prompt->end() || !key->is_string()) return std::nullopt;
    return json::toQString(key->get<std::string>());
}

QString bookBridgeEntityId(const BookFactEvidence &item) { return TextRules::trim(item.entityId.value_or(QString())); }

// What earlier suggestions say about one target.
struct BookBridgeTarget {
    bool proposed = false;
    QSet<QString> keys;
};

void bookBridgeRecord(QHash<QString, BookBridgeTarget> &targets, const StorySuggestion &suggestion) {
    if (!suggestion.targetId) return;
    BookBridgeTarget &target = targets[*suggestion.targetId];
    if (suggestion.status == QLatin1String("proposed")) target.proposed = true;
    if (const std::optional<QString> key = bookBridgeCurationKey(suggestion.promptJson)) target.keys.insert(*key);
}

// A proposal about to be written counts as a waiting one from now on.
void bookBridgeRecord(QHash<QString, BookBridgeTarget> &targets, const QString &targetId, const QString &key) {
    BookBridgeTarget &target = targets[targetId];
    target.proposed = true;
    target.keys.insert(key);
}

StorySuggestionDraft bookBridgeDraft(const BookGraphPlanEntry &entry, const StoryBlock &block, const QString &key,
                                     const QString &workId) {
    const BookFactCandidate &candidate = entry.evolution.candidate;
    const bool character = candidate.kind == ChapterFactKind::character;
    const BookFactEvidence &last = candidate.evidence.constLast();

    Json evidence = Json::object();
    evidence["sourceId"] = json::string(last.chapterId);
    evidence["sourceVersion"] = json::string(last.sourceHash);
    evidence["excerptSummary"] = json::string(last.statement);
    Json curationEvidence = Json::array();
    for (const BookFactEvidence &item : candidate.evidence) {
        Json one = Json::object();
        one["chapterId"] = json::string(item.chapterId);
        one["sourceHash"] = json::string(item.sourceHash);
        one["factLocalKey"] = json::string(item.factLocalKey);
        one["statement"] = json::string(item.statement);
        one["entityId"] = item.entityId ? json::string(*item.entityId) : Json();
        curationEvidence.push_back(std::move(one));
    }
    Json payload = Json::object();
    payload["mode"] = character ? "character_block_update" : "block_update";
    payload["blockKind"] = json::string(toWire(candidate.kind));
    payload["expectedTargetRevision"] = block.revision;
    payload["summary"] = json::string(TextRules::trim(entry.evolution.latestState));
    payload["analysisImportance"] = json::string(candidate.importanceSignals.join(QLatin1Char(',')));
    payload["evidence"] = std::move(evidence);
    payload["bookCurationEvidence"] = std::move(curationEvidence);

    StorySuggestionDraft draft;
    draft.workId = workId;
    draft.chapterId = last.chapterId;
    draft.kind = character ? QStringLiteral("character_extract") : QStringLiteral("ai_analyzeChapter");
    draft.targetType = character ? QStringLiteral("character") : QStringLiteral("block");
    draft.targetId = block.id;
    draft.prompt = Json{{"bookCurationKey", json::toStd(key)}, {"subType", json::toStd(bookBridgeSubType)}};
    draft.payload = std::move(payload);
    draft.sourceContentHash = last.sourceHash;
    return draft;
}

} // namespace

QCoro::Task<QStringList> proposeBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QString workId) {
    QHash<QString, BookBridgeTarget> targets;
    for (const StorySuggestion &suggestion : co_await repository.listStorySuggestions(workId)) {
        bookBridgeRecord(targets, suggestion);
    }

    // Only what still plans as an update against the current data is proposed.
    QList<BookEntityEvolution> updates;
    for (const BookGraphPlanEntry &entry : std::as_const(entries)) {
        if (entry.action == BookGraphPlanAction::updateExisting) updates.append(entry.evolution);
    }
    QSet<QString> stillUpdates;
    if (!updates.isEmpty()) {
        for (const BookGraphPlanEntry &entry : co_await buildBookGraphCurationPlan(updates, repository, workId)) {
            if (entry.action == BookGraphPlanAction::updateExisting) {
                stillUpdates.insert(bookGraphCandidateFingerprint(entry.evolution.candidate));
            }
        }
    }

    QHash<QString, std::optional<StoryBlock>> blocks;
    QList<StorySuggestionDraft> drafts;
    for (const BookGraphPlanEntry &entry : std::as_const(entries)) {
        const BookFactCandidate &candidate = entry.evolution.candidate;
        if (entry.action != BookGraphPlanAction::updateExisting ||
            !stillUpdates.contains(bookGraphCandidateFingerprint(candidate))) {
            continue;
        }
        if (candidate.kind != ChapterFactKind::character && candidate.kind != ChapterFactKind::worldRule) continue;
        if (candidate.evidence.isEmpty()) continue;
        const QString entityId = bookBridgeEntityId(candidate.evidence.constFirst());
        if (entityId.isEmpty() ||
            !std::all_of(candidate.evidence.begin(), candidate.evidence.end(),
                         [&](const BookFactEvidence &item) { return bookBridgeEntityId(item) == entityId; })) {
            continue;
        }
        if (!blocks.contains(entityId)) blocks.insert(entityId, co_await repository.getBlock(entityId));
        const std::optional<StoryBlock> block = blocks.value(entityId);
        if (!block || block->workId != workId || block->kind != toWire(candidate.kind) ||
            block->sourceType != QLatin1String("accepted_suggestion")) {
            continue;
        }
        const QString latest = TextRules::trim(entry.evolution.latestState);
        const QString current = TextRules::trim(block->summary);
        if (latest.isEmpty() || latest == current || latest.size() < current.size()) continue;
        const BookBridgeTarget target = targets.value(entityId);
        if (target.proposed) continue;
        const QString key = bookGraphProposalKey(candidate.evidence, entry.evolution.latestState, entityId, block->revision);
        if (target.keys.contains(key)) continue;

        drafts.append(bookBridgeDraft(entry, *block, key, workId));
        bookBridgeRecord(targets, entityId, key);
    }
    // Written together: one commit instead of one per proposal.
    QStringList created;
    if (drafts.isEmpty()) co_return created;
    const auto write = [&](DatabaseTransaction &tx) -> QCoro::Task<QStringList> {
        QStringList ids;
        for (const StorySuggestionDraft &draft : std::as_const(drafts)) {
            ids << (co_await repository.createSuggestion(tx, draft)).id;
        }
        co_return ids;
    };
    created = co_await repository.database().transaction(write);
    co_return created;
}

bool isBookGraphAutoApplySuggestion(const QString &payloadJson, const QString &promptJson) {
    const std::optional<Json> prompt = bookBridgeObject(promptJson);
    if (!prompt) return false;
    const auto subType = prompt->find("subType");
    const auto key = prompt->find("bookCurationKey");
    if (subType == prompt->end() || *subType != json::toStd(bookBridgeSubType) || key == prompt->end() ||
        !key->is_string()) {
        return false;
    }
    const std::optional<Json> payload = bookBridgeObject(payloadJson);
    if (!payload) return false;
    const auto evidence = payload->find("bookCurationEvidence");
    const auto revision = payload->find("expectedTargetRevision");
    return evidence != payload->end() && evidence->is_array() && !evidence->empty() && revision != payload->end() &&
           revision->is_number_integer();
}

QCoro::Task<int> autoApplyStableBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QStringList suggestionIds) {
    BookGraphUpdateApply apply = [&repository](QString id) -> QCoro::Task<> {
        co_await repository.acceptSuggestion(id);
        co_await repository.applySuggestion(id, false);
    };
    co_return co_await autoApplyStableBookGraphUpdates(std::move(entries), repository, std::move(suggestionIds),
                                                       std::move(apply));
}

QCoro::Task<int> autoApplyStableBookGraphUpdates(QList<BookGraphPlanEntry> entries, StoryRepository &repository,
                                                 QStringList suggestionIds, BookGraphUpdateApply apply) {
    QSet<QString> stable;
    for (const BookGraphPlanEntry &entry : std::as_const(entries)) {
        if (!mayAutoApplyBookGraphEntry(entry)) continue;
        const QString entityId = bookBridgeEntityId(entry.evolution.candidate.evidence.constFirst());
        if (!entityId.isEmpty()) stable.insert(entityId);
    }

    int applied = 0;
    for (const QString &id : std::as_const(suggestionIds)) {
        const StorySuggestion suggestion = co_await repository.getSuggestionOrThrow(id);
        if (!suggestion.targetId || !stable.contains(*suggestion.targetId) ||
            suggestion.status != QLatin1String("proposed") ||
            !isBookGraphAutoApplySuggestion(suggestion.payloadJson, suggestion.promptJson)) {
            continue;
        }
        std::exception_ptr failure;
        try {
            co_await apply(id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            ++applied;
            continue;
        }
        AppDiagnostics::logError(failure, std::nullopt, bookBridgeSource);
        try {
            co_await repository.revertSuggestionToProposed(id);
        } catch (...) {
            // Left as it is: a proposal that was never accepted is still "proposed".
        }
    }
    co_return applied;
}

} // namespace inkvale
