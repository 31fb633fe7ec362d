#include "features/ai/presentation/chapter_analysis_review_preview.h"

#include "app/platform/platform_profile.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/domain/ai_story_suggestion_modes.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

// A payload field read as text; another kind of value is a fault of the payload.
QString field(const Json &object, const char *key) { return json::strictString(object, key); }

Json nested(const Json &object, const char *key) { return json::readObject(object, key); }

Json member(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

bool present(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// The candidate's value when it has one, else the payload's.
QString candidateFirst(const Json &candidate, const Json &payload, const char *key) {
    return present(candidate, key) ? field(candidate, key) : field(payload, key);
}

// The payload's value when it has one, else the candidate's.
QString payloadFirst(const Json &payload, const Json &candidate, const char *key) {
    return present(payload, key) ? field(payload, key) : field(candidate, key);
}

QString elementText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::dump(value);
}

_AnalysisSuggestionPreview chapterMetaPreview(const Json &payload, const std::optional<QString> &currentSummary,
                                              const _DialogStrings &s) {
    _AnalysisSuggestionPreview preview;
    preview.heading = s.pick("章节概述更新", "Chapter Summary Patch");
    preview.tags = {s.pick("章节", "Chapter")};
    preview.currentSummary = currentSummary.value_or(QString());
    preview.proposedSummary = field(payload, "summary");
    preview.details = {
        {s.pick("叙事目的", "Purposes"), _joinList(member(payload, "purposes"))},
        {s.pick("情感基调", "Tones"), _joinList(member(payload, "tones"))},
        {s.pick("情绪曲线", "Emotional Curve"), field(payload, "emotionalCurve")},
        {s.pick("章末钩子", "Ending Hook"), field(payload, "endingHook")},
    };
    return preview;
}

_AnalysisSuggestionPreview blockPreview(const QString &mode, const Json &payload, const std::optional<StoryBlock> &block,
                                        const _DialogStrings &s) {
    _AnalysisSuggestionPreview preview;
    const QString kind = present(payload, "blockKind") ? field(payload, "blockKind") : QStringLiteral("block");
    const QString kindLabel = s.blockKindLabel(kind);
    preview.heading = s.blockTitle(kindLabel, field(payload, "title"));
    const bool update = mode == QLatin1String("block_update") || mode == QLatin1String("character_block_update");
    preview.tags = {update ? s.pick("更新", "Update") : s.pick("新增", "Create"), kindLabel};
    if (block) {
        preview.currentTitle = block->title;
        preview.currentSummary = block->summary;
    }
    preview.proposedTitle = field(payload, "title");
    preview.proposedSummary = field(payload, "summary");
    const Json details = nested(payload, "payload");
    for (auto entry = details.begin(); entry != details.end(); ++entry) {
        if (entry.key() == "sourceType") continue;
        const QString value = _displayValue(entry.value());
        if (value.isEmpty()) continue;
        preview.details << _PreviewDetail{s.detailLabel(json::toQString(entry.key())), value};
    }
    const Json evidence = nested(payload, "evidence");
    if (!evidence.empty()) preview.details << _PreviewDetail{s.pick("正文证据", "Source Evidence"), field(evidence, "excerptSummary")};
    return preview;
}

_AnalysisSuggestionPreview relationshipPreview(const Json &payload, const _DialogStrings &s) {
    const Json candidate = nested(payload, "bondEventCandidate");
    const Json evidence = nested(payload, "evidence");
    const QString primary = payloadFirst(payload, candidate, "primaryCharacterName");
    const QString secondary = payloadFirst(payload, candidate, "secondaryCharacterName");
    _AnalysisSuggestionPreview preview;
    const QString title = field(payload, "title").trimmed();
    preview.heading = !TextRules::isBlank(title) ? title
                      : s.chinese            ? QStringLiteral("%1 - %2 关系事件").arg(primary, secondary)
                                             : QStringLiteral("%1 - %2 Bond Event").arg(primary, secondary);
    const QString eventType = candidateFirst(candidate, payload, "eventType");
    preview.tags = {s.pick("关系大事件候选", "Bond Event Candidate"), s.eventTypeLabel(eventType)};
    preview.proposedSummary = field(payload, "summary");
    QStringList anchor;
    for (const char *key : {"rhythmNodeTitle", "rhythmChapterRange"}) {
        const QString part = field(payload, key).trimmed();
        if (!TextRules::isBlank(part)) anchor << part;
    }
    preview.details = {
        {s.pick("主角", "Primary Character"), primary},
        {s.pick("关键次主角", "Key Secondary Lead"), secondary},
        {s.pick("小节奏锚点", "Minor Rhythm Beat"), anchor.join(QStringLiteral(" / "))},
        {s.pick("重要性", "Importance"), candidateFirst(candidate, payload, "importance")},
        {s.pick("触发依据", "Beat Trigger"), candidateFirst(candidate, payload, "rhythmReason")},
        {s.pick("关系影响", "Relationship Impact"), candidateFirst(candidate, payload, "impact")},
        {s.pick("正文依据", "Evidence"), field(evidence, "excerptSummary")},
    };
    return preview;
}

_AnalysisSuggestionPreview rhythmPreview(const Json &payload, const _DialogStrings &s) {
    _AnalysisSuggestionPreview preview;
    preview.heading = s.pick("节奏评估", "Rhythm Assessment");
    preview.tags = {s.pick("只读评估", "Review Note")};
    preview.details = {
        {s.pick("当前阶段", "Current Phase"), field(payload, "currentPhase")},
        {s.pick("节奏反馈", "Pacing Feedback"), field(payload, "pacingFeedback")},
    };
    return preview;
}

_AnalysisSuggestionPreview reviewNotePreview(const Json &payload, const _DialogStrings &s) {
    _AnalysisSuggestionPreview preview;
    preview.heading = s.reviewNoteTitle(field(payload, "candidateType"));
    preview.tags = {s.pick("待审候选", "Review Candidate")};
    preview.proposedSummary = field(payload, "summary");
    preview.details = {{s.pick("正文证据", "Source Evidence"), field(nested(payload, "evidence"), "excerptSummary")}};
    return preview;
}

// A faction or a level of the power system, as the world entry it would add: its name and its
// text, with what places it.
_AnalysisSuggestionPreview worldEntryPreview(const QString &mode, const Json &payload, const _DialogStrings &s) {
    const bool faction = mode == QLatin1String("faction_create");
    const QString kindLabel = s.text(faction ? "aiAnalysisReviewFaction" : "aiAnalysisReviewPowerStage");
    _AnalysisSuggestionPreview preview;
    preview.heading = s.blockTitle(kindLabel, field(payload, "title"));
    preview.tags = {s.text("aiAnalysisReviewCreate"), kindLabel};
    preview.proposedTitle = field(payload, "title");
    preview.proposedSummary = field(payload, "summary");
    const auto detail = [&](const char *labelKey, const char *key) {
        const QString value = _displayValue(member(payload, key));
        if (!value.isEmpty()) preview.details << _PreviewDetail{s.text(labelKey), value};
    };
    if (faction) {
        detail("aiAnalysisReviewRegion", "regionName");
        detail("aiAnalysisReviewInfluence", "influence");
    } else {
        detail("aiAnalysisReviewBelow", "belowName");
        detail("aiAnalysisReviewAbove", "aboveName");
        detail("aiAnalysisReviewPowerValue", "powerValue");
    }
    const Json evidence = nested(payload, "evidence");
    if (!evidence.empty()) {
        preview.details << _PreviewDetail{s.text("aiAnalysisReviewSourceEvidence"), field(evidence, "excerptSummary")};
    }
    return preview;
}

_AnalysisSuggestionPreview otherPreview(const QString &mode, const Json &payload, const _DialogStrings &s) {
    _AnalysisSuggestionPreview preview;
    preview.heading = s.pick("分析结果", "Analysis Result");
    preview.tags = {mode == QLatin1String("analysis") ? s.pick("原始分析", "Raw Analysis") : mode};
    preview.proposedSummary = field(payload, "rawText");
    return preview;
}

} // namespace

_DialogStrings _DialogStrings::of(const QWidget *) { return _DialogStrings{AppLanguage::isChinese()}; }

QString _DialogStrings::text(const char *key) const { return appText(QString::fromLatin1(key)); }

QString _DialogStrings::pick(const char *zh, const char *en) const {
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

QString _DialogStrings::dialogTitle(qint64 count) const {
    return chinese ? QStringLiteral("章节分析建议（%1）").arg(count) : QStringLiteral("Chapter Analysis Suggestions (%1)").arg(count);
}

QString _DialogStrings::statusLabel(const QString &status) const {
    if (status == QLatin1String("accepted")) return pick("已接受", "Accepted");
    if (status == QLatin1String("applied")) return pick("已应用", "Applied");
    if (status == QLatin1String("rejected")) return pick("已拒绝", "Rejected");
    return pick("待审核", "Proposed");
}

QString _DialogStrings::reviewNoteTitle(const QString &candidateType) const {
    return pick("分析候选：", "Analysis Candidate: ") + candidateType;
}

QString _DialogStrings::blockTitle(const QString &kindLabel, const QString &title) const {
    const QString shown = TextRules::isBlank(title) ? pick("暂无", "Empty") : title.trimmed();
    return chinese ? kindLabel + QStringLiteral("：") + shown : kindLabel + QStringLiteral(": ") + shown;
}

QString _DialogStrings::blockKindLabel(const QString &blockKind) const {
    if (blockKind == QLatin1String("character")) return pick("角色", "Character");
    if (blockKind == QLatin1String("world_rule")) return pick("世界规则", "World Rule");
    if (blockKind == QLatin1String("event")) return pick("事件", "Event");
    if (blockKind == QLatin1String("foreshadowing")) return pick("伏笔", "Foreshadowing");
    return pick("结构块", "Block");
}

QString _DialogStrings::detailLabel(const QString &key) const {
    struct Label {
        const char *zh;
        const char *en;
    };
    static const QHash<QString, Label> labels{
        {QStringLiteral("roleTier"), {"角色层级", "Role Tier"}},
        {QStringLiteral("aliases"), {"别名", "Aliases"}},
        {QStringLiteral("tagline"), {"角色标语", "Tagline"}},
        {QStringLiteral("goal"), {"当前目标", "Goal"}},
        {QStringLiteral("motivation"), {"行为动机", "Motivation"}},
        {QStringLiteral("internalConflict"), {"内心冲突", "Internal Conflict"}},
        {QStringLiteral("externalConflict"), {"外部冲突", "External Conflict"}},
        {QStringLiteral("actions"), {"本章行动", "Actions"}},
        {QStringLiteral("participantNames"), {"参与角色", "Participants"}},
        {QStringLiteral("consequence"), {"事件后果", "Consequence"}},
        {QStringLiteral("worldType"), {"世界元素类型", "World Element Type"}},
        {QStringLiteral("tags"), {"标签", "Tags"}},
        {QStringLiteral("relatedCharacter"), {"关联角色", "Related Character"}},
        {QStringLiteral("payoffHint"), {"兑现提示", "Payoff Hint"}},
        {QStringLiteral("status"), {"状态", "Status"}},
        {QStringLiteral("resolvedChapterId"), {"兑现章节", "Resolved Chapter"}},
        {QStringLiteral("resolution"), {"兑现方式", "Resolution"}},
    };
    const auto found = labels.constFind(key);
    return found == labels.constEnd() ? key : pick(found->zh, found->en);
}

QString _DialogStrings::eventTypeLabel(const QString &eventType) const {
    struct Label {
        const char *zh;
        const char *en;
    };
    static const QHash<QString, Label> labels{
        {QStringLiteral("conflict"), {"冲突", "Conflict"}},
        {QStringLiteral("cooperation"), {"合作", "Cooperation"}},
        {QStringLiteral("misunderstanding"), {"误解", "Misunderstanding"}},
        {QStringLiteral("test"), {"试探", "Test"}},
        {QStringLiteral("promise"), {"承诺", "Promise"}},
        {QStringLiteral("betrayal"), {"背叛", "Betrayal"}},
        {QStringLiteral("reconciliation"), {"和解", "Reconciliation"}},
        {QStringLiteral("emotional_warming"), {"情感升温", "Emotional Warming"}},
        {QStringLiteral("emotional_cooling"), {"情感降温", "Emotional Cooling"}},
    };
    const auto found = labels.constFind(eventType);
    return found == labels.constEnd() ? eventType : pick(found->zh, found->en);
}

QString _DialogStrings::actionError(const QString &error) const {
    return pick("此建议未变更。", "This suggestion was not changed. ") + error;
}

bool _AnalysisSuggestionPreview::hasTitleComparison() const {
    return !TextRules::isBlank(currentTitle) || !TextRules::isBlank(proposedTitle);
}

bool _AnalysisSuggestionPreview::hasSummaryComparison() const {
    return !TextRules::isBlank(currentSummary) || !TextRules::isBlank(proposedSummary);
}

Json _decodePayload(const QString &payloadJson) {
    Json decoded = json::parse(payloadJson);
    return decoded.is_object() ? decoded : Json::object();
}

QString _joinList(const Json &value) {
    if (!value.is_array()) return {};
    QStringList parts;
    for (const Json &element : value) {
        const QString text = elementText(element).trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" / "));
}

QString _displayValue(const Json &value) {
    if (value.is_array()) return _joinList(value);
    return elementText(value).trimmed();
}

bool _isReadOnlyAnalysis(const StorySuggestion &suggestion) {
    const std::optional<Json> payload = json::tryParse(suggestion.payloadJson);
    if (!payload || !payload->is_object()) return false;
    const std::optional<QString> mode = json::readOptionalString(*payload, "mode");
    return AiStorySuggestionModes::isReadOnlyAnalysis(mode);
}

QCoro::Task<_AnalysisSuggestionPreview> _buildPreview(std::shared_ptr<StoryRepository> repository,
                                                      StorySuggestion suggestion, _DialogStrings strings) {
    const Json payload = _decodePayload(suggestion.payloadJson);
    const QString mode = field(payload, "mode");
    if (mode == QLatin1String("chapter_meta")) {
        const std::optional<QString> chapterId = suggestion.chapterId ? suggestion.chapterId : suggestion.targetId;
        std::optional<QString> currentSummary;
        if (chapterId) {
            const QString id = *chapterId;
            const StoryChapter chapter = co_await repository->getChapterOrThrow(id);
            currentSummary = chapter.summary;
        }
        co_return chapterMetaPreview(payload, currentSummary, strings);
    }
    // Character suggestions apply as block writes, so they are previewed as blocks too.
    if (mode == QLatin1String("block_create") || mode == QLatin1String("block_update") ||
        mode == QLatin1String("character_block_create") || mode == QLatin1String("character_block_update")) {
        std::optional<StoryBlock> block;
        if (suggestion.targetId) {
            const QString id = *suggestion.targetId;
            block = co_await repository->getBlock(id);
        }
        co_return blockPreview(mode, payload, block, strings);
    }
    if (mode == QLatin1String("relationship_review")) co_return relationshipPreview(payload, strings);
    if (mode == QLatin1String("rhythm_assessment")) co_return rhythmPreview(payload, strings);
    if (mode == QLatin1String("chapter_analysis_review_note")) co_return reviewNotePreview(payload, strings);
    if (mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")) {
        co_return worldEntryPreview(mode, payload, strings);
    }
    co_return otherPreview(mode, payload, strings);
}

} // namespace inkvale
