/*
 * Turns the stored JSON payload of one story suggestion into a preview with heading, tags, current
 * and proposed text, and labelled detail rows. _buildPreview decodes the payload, reads its mode,
 * loads the current chapter or block from the repository where that mode has one to compare with,
 * and hands everything to the builder for that mode. The builders do no loading of their own; they
 * read fields through the small JSON helpers and take their wording from
 * ChapterAnalysisReviewStrings. That class maps stored ids to message keys and looks the text up
 * at each call. Modes without a builder of their own end in a generic preview.
 */
#include "features/ai/presentation/chapter_analysis_review_preview.h"

#include "app/platform/platform_profile.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/domain/ai_story_suggestion_modes.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

// A payload field read as text; another kind of value is a fault of the payload.
QString field(const Json &object, const char *key) { return json::strictString(object, key); }

// For objects inside the payload, whose result the builders iterate, test with empty() or read
// further keys from.
Json nested(const Json &object, const char *key) { return json::readObject(object, key); }

// A missing key becomes a null value, which _joinList and _displayValue both turn into empty text,
// so optional entries need no test at the call.
Json member(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

// An explicit null counts as absent, the same as a missing key. An empty string counts as present.
bool present(const Json &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

// The candidate's value when it has one, else the payload's.
QString candidateFirst(const Json &candidate, const Json &payload, const char *key) {
    // Only absence or null causes the fallback: with impact "" in the candidate and "x" in the
    // payload, the result is "".
    return present(candidate, key) ? field(candidate, key) : field(payload, key);
}

// The payload's value when it has one, else the candidate's.
QString payloadFirst(const Json &payload, const Json &candidate, const char *key) {
    // Used for the character names, where the top-level payload takes precedence over the nested
    // candidate.
    return present(payload, key) ? field(payload, key) : field(candidate, key);
}

// Strings are returned before the dump, because JSON text would put quotes around them. Numbers,
// booleans, objects and inner arrays appear as their JSON text, so 3 reads "3".
QString elementText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return json::toQString(value.get<std::string>());
    return json::dump(value);
}

// A chapter without a known current summary gets an empty one, so only the proposed side may hold
// text.
AnalysisSuggestionPreview chapterMetaPreview(const Json &payload, const std::optional<QString> &currentSummary,
                                             const ChapterAnalysisReviewStrings &s) {
    AnalysisSuggestionPreview preview;
    preview.heading = s.text(MessageKeys::aiAnalysisReviewChapterSummaryPatch);
    preview.tags = {s.text(MessageKeys::aiAnalysisReviewTagChapter)};
    preview.currentSummary = currentSummary.value_or(QString());
    preview.proposedSummary = field(payload, "summary");
    // These four rows are added even when their values are empty, unlike the rows of a block,
    // which are filtered.
    preview.details = {
        {s.text(MessageKeys::aiAnalysisReviewPurposes), _joinList(member(payload, "purposes"))},
        {s.text(MessageKeys::aiAnalysisReviewTones), _joinList(member(payload, "tones"))},
        {s.text(MessageKeys::aiAnalysisReviewEmotionalCurve), field(payload, "emotionalCurve")},
        {s.text(MessageKeys::aiAnalysisReviewEndingHook), field(payload, "endingHook")},
    };
    return preview;
}

// The mode decides only the first tag. Whether there is a current side depends on the block passed
// in, so the two are independent.
AnalysisSuggestionPreview blockPreview(const QString &mode, const Json &payload, const std::optional<StoryBlock> &block,
                                       const ChapterAnalysisReviewStrings &s) {
    AnalysisSuggestionPreview preview;
    // The fallback "block" is no kind that blockKindLabel lists, so a payload without a kind gets
    // the label for other kinds.
    const QString kind = present(payload, "blockKind") ? field(payload, "blockKind") : QStringLiteral("block");
    const QString kindLabel = s.blockKindLabel(kind);
    preview.heading = s.blockTitle(kindLabel, field(payload, "title"));
    const bool update = mode == QLatin1String("block_update") || mode == QLatin1String("character_block_update");
    preview.tags = {update ? s.text(MessageKeys::aiAnalysisReviewTagUpdate)
                           : s.text(MessageKeys::aiAnalysisReviewCreate),
                    kindLabel};
    // Without a block the current title and summary stay unset, and the comparison then rests on
    // the proposed text alone.
    if (block) {
        preview.currentTitle = block->title;
        preview.currentSummary = block->summary;
    }
    preview.proposedTitle = field(payload, "title");
    preview.proposedSummary = field(payload, "summary");
    // The block's own fields sit one level deeper, under a key that is also called payload. The
    // object is kept in a local because the loop's iterators point into it.
    const Json details = nested(payload, "payload");
    for (auto entry = details.begin(); entry != details.end(); ++entry) {
        // The source type is left out of the rows whatever its value.
        if (entry.key() == "sourceType") continue;
        const QString value = _displayValue(entry.value());
        // Null, blank and empty-list values give no row. For goal " " and tags ["a", null, "b"]
        // the only row is tags, with "a / b".
        if (value.isEmpty()) continue;
        preview.details << SuggestionPreviewDetail{s.detailLabel(json::toQString(entry.key())), value};
    }
    const Json evidence = nested(payload, "evidence");
    // The test is on the evidence object, not on the excerpt: an object with any key in it adds
    // the row.
    if (!evidence.empty())
        preview.details << SuggestionPreviewDetail{s.text(MessageKeys::aiAnalysisReviewSourceEvidence),
                                          field(evidence, "excerptSummary")};
    return preview;
}

// The same facts may stand at the top of the payload or in bondEventCandidate. Names are taken
// from the payload first, while event type, importance, reason and impact are taken from the
// candidate first.
AnalysisSuggestionPreview relationshipPreview(const Json &payload, const ChapterAnalysisReviewStrings &s) {
    const Json candidate = nested(payload, "bondEventCandidate");
    const Json evidence = nested(payload, "evidence");
    // Both names are resolved before the heading, since they fill it when the title is blank and
    // also appear as detail rows.
    const QString primary = payloadFirst(payload, candidate, "primaryCharacterName");
    const QString secondary = payloadFirst(payload, candidate, "secondaryCharacterName");
    AnalysisSuggestionPreview preview;
    const QString title = field(payload, "title").trimmed();
    preview.heading = !TextRules::isBlank(title)
                          ? title
                          : appText(MessageKeys::aiAnalysisReviewBondEventHeading,
                                    {{QStringLiteral("primary"), primary}, {QStringLiteral("secondary"), secondary}});
    // An event type without a label of its own is shown as stored, so the second tag can be a raw
    // value.
    const QString eventType = candidateFirst(candidate, payload, "eventType");
    preview.tags = {s.text(MessageKeys::aiAnalysisReviewBondEventCandidate), s.eventTypeLabel(eventType)};
    preview.proposedSummary = field(payload, "summary");
    QStringList anchor;
    // Blank parts are left out before joining, so no stray separator appears: "Turn" and "3-5"
    // give "Turn / 3-5", while "Turn" with a blank range gives "Turn".
    for (const char *key : {"rhythmNodeTitle", "rhythmChapterRange"}) {
        const QString part = field(payload, key).trimmed();
        if (!TextRules::isBlank(part)) anchor << part;
    }
    // The rows have a fixed set and order, and a row with an empty value is kept.
    preview.details = {
        {s.text(MessageKeys::aiAnalysisReviewPrimaryCharacter), primary},
        {s.text(MessageKeys::aiAnalysisReviewKeySecondaryLead), secondary},
        {s.text(MessageKeys::aiAnalysisReviewMinorRhythmBeat), anchor.join(QStringLiteral(" / "))},
        {s.text(MessageKeys::aiAnalysisReviewImportance), candidateFirst(candidate, payload, "importance")},
        {s.text(MessageKeys::aiAnalysisReviewBeatTrigger), candidateFirst(candidate, payload, "rhythmReason")},
        {s.text(MessageKeys::aiAnalysisReviewRelationshipImpact), candidateFirst(candidate, payload, "impact")},
        {s.text(MessageKeys::aiAnalysisReviewEvidence), field(evidence, "excerptSummary")},
    };
    return preview;
}

// Sets neither current nor proposed text; the whole assessment is carried by the two detail rows.
AnalysisSuggestionPreview rhythmPreview(const Json &payload, const ChapterAnalysisReviewStrings &s) {
    AnalysisSuggestionPreview preview;
    preview.heading = s.text(MessageKeys::aiAnalysisReviewRhythmAssessment);
    preview.tags = {s.text(MessageKeys::aiAnalysisReviewReviewNote)};
    preview.details = {
        {s.text(MessageKeys::aiAnalysisReviewCurrentPhase), field(payload, "currentPhase")},
        {s.text(MessageKeys::aiAnalysisReviewPacingFeedback), field(payload, "pacingFeedback")},
    };
    return preview;
}

// The candidate type goes only into the heading, through reviewNoteTitle. The evidence row is
// added even when the evidence object is empty.
AnalysisSuggestionPreview reviewNotePreview(const Json &payload, const ChapterAnalysisReviewStrings &s) {
    AnalysisSuggestionPreview preview;
    preview.heading = s.reviewNoteTitle(field(payload, "candidateType"));
    preview.tags = {s.text(MessageKeys::aiAnalysisReviewReviewCandidate)};
    preview.proposedSummary = field(payload, "summary");
    preview.details = {
        {s.text(MessageKeys::aiAnalysisReviewSourceEvidence), field(nested(payload, "evidence"), "excerptSummary")}};
    return preview;
}

// A faction or a level of the power system, as the world entry it would add: its name and its
// text, with what places it.
AnalysisSuggestionPreview worldEntryPreview(const QString &mode, const Json &payload, const ChapterAnalysisReviewStrings &s) {
    // The caller passes just faction_create or power_stage_create, so everything that is not a
    // faction is handled as a power stage. A further mode sent here would be labelled as one too.
    const bool faction = mode == QLatin1String("faction_create");
    const QString kindLabel = s.text(faction ? "aiAnalysisReviewFaction" : "aiAnalysisReviewPowerStage");
    AnalysisSuggestionPreview preview;
    preview.heading = s.blockTitle(kindLabel, field(payload, "title"));
    preview.tags = {s.text("aiAnalysisReviewCreate"), kindLabel};
    preview.proposedTitle = field(payload, "title");
    preview.proposedSummary = field(payload, "summary");
    // Reads through member and _displayValue rather than field, so a value that is not a string
    // can be shown: a powerValue of 40 gives "40". Missing, null and blank values add no row. The
    // lambda captures by reference and must not outlive this call.
    const auto detail = [&](const char *labelKey, const char *key) {
        const QString value = _displayValue(member(payload, key));
        if (!value.isEmpty()) preview.details << SuggestionPreviewDetail{s.text(labelKey), value};
    };
    // The two kinds are placed differently: a faction by region and influence, a power stage by
    // its neighbours and its value. The order of the calls is the order of the rows.
    if (faction) {
        detail("aiAnalysisReviewRegion", "regionName");
        detail("aiAnalysisReviewInfluence", "influence");
    } else {
        detail("aiAnalysisReviewBelow", "belowName");
        detail("aiAnalysisReviewAbove", "aboveName");
        detail("aiAnalysisReviewPowerValue", "powerValue");
    }
    const Json evidence = nested(payload, "evidence");
    // Same rule as for blocks: an empty evidence object adds no row.
    if (!evidence.empty()) {
        preview.details << SuggestionPreviewDetail{s.text("aiAnalysisReviewSourceEvidence"), field(evidence, "excerptSummary")};
    }
    return preview;
}

// Takes every mode that _buildPreview has not matched, and shows the payload's rawText as the
// proposed summary.
AnalysisSuggestionPreview otherPreview(const QString &mode, const Json &payload, const ChapterAnalysisReviewStrings &s) {
    AnalysisSuggestionPreview preview;
    preview.heading = s.text(MessageKeys::aiAnalysisReviewAnalysisResult);
    // A mode this version does not know is tagged generically, never by its stored id.
    preview.tags = {s.text(mode == QLatin1String("analysis") ? MessageKeys::aiAnalysisReviewRawAnalysis
                                                             : MessageKeys::aiAnalysisReviewCandidateOther)};
    preview.proposedSummary = field(payload, "rawText");
    return preview;
}

} // namespace

// The widget is not used, because text() looks messages up through appText and needs no context
// from it.
ChapterAnalysisReviewStrings ChapterAnalysisReviewStrings::of(const QWidget *) { return {}; }

// Serves keys given as plain string literals; they are read as Latin-1, so a key must stay within
// that range.
QString ChapterAnalysisReviewStrings::text(const char *key) const { return appText(QString::fromLatin1(key)); }

QString ChapterAnalysisReviewStrings::text(QLatin1StringView key) const { return appText(key); }

// The count is formatted without digit grouping, so 1200 is inserted as "1200".
QString ChapterAnalysisReviewStrings::dialogTitle(qint64 count) const {
    return appText(MessageKeys::aiAnalysisReviewDialogTitle, {{QStringLiteral("count"), QString::number(count)}});
}

// Any status other than the three tested, the empty string included, reads as proposed.
QString ChapterAnalysisReviewStrings::statusLabel(const QString &status) const {
    if (status == QLatin1String("accepted")) return text(MessageKeys::aiAnalysisReviewStatusAccepted);
    if (status == QLatin1String("applied")) return text(MessageKeys::aiAnalysisReviewStatusApplied);
    if (status == QLatin1String("rejected")) return text(MessageKeys::aiAnalysisReviewStatusRejected);
    return text(MessageKeys::aiAnalysisReviewStatusProposed);
}

QString ChapterAnalysisReviewStrings::reviewNoteTitle(const QString &candidateType) const {
    // The table is built once and holds message keys rather than finished text, so the wording is
    // still looked up on every call. The tables for detail and event labels work the same way.
    static const QHash<QString, QLatin1StringView> types{
        {QStringLiteral("world_place_or_faction"), MessageKeys::aiAnalysisReviewCandidateWorldPlaceOrFaction},
        {QStringLiteral("world_conflict"), MessageKeys::aiAnalysisReviewCandidateWorldConflict},
        {QStringLiteral("state_change"), MessageKeys::aiAnalysisReviewCandidateStateChange},
        {QStringLiteral("continuity_risk"), MessageKeys::aiAnalysisReviewCandidateContinuityRisk},
        {QStringLiteral("graph_candidate"), MessageKeys::aiAnalysisReviewCandidateGraphCandidate},
        {QStringLiteral("foreshadowing"), MessageKeys::aiAnalysisReviewKindForeshadowing},
    };
    // A type this version does not know is named generically, never by its stored id.
    const auto found = types.constFind(candidateType);
    // Must come before the iterator is dereferenced below, since the end iterator has no value.
    if (found == types.constEnd()) return text(MessageKeys::aiAnalysisReviewCandidateOther);
    // Two lookups: the type's own label first, then the title message that it is inserted into.
    return appText(MessageKeys::aiAnalysisReviewCandidateTitle, {{QStringLiteral("type"), text(*found)}});
}

// A blank title is replaced by the text for an empty one, so the heading never ends in nothing: "
// Oath " shows as "Oath", "  " as the placeholder text.
QString ChapterAnalysisReviewStrings::blockTitle(const QString &kindLabel, const QString &title) const {
    const QString shown = TextRules::isBlank(title) ? text(MessageKeys::aiAnalysisReviewEmpty) : title.trimmed();
    return appText(MessageKeys::aiAnalysisReviewBlockTitle,
                   {{QStringLiteral("kind"), kindLabel}, {QStringLiteral("title"), shown}});
}

// Every kind not listed here falls to the general label, including the "block" that blockPreview
// puts in for a missing kind.
QString ChapterAnalysisReviewStrings::blockKindLabel(const QString &blockKind) const {
    if (blockKind == QLatin1String("character")) return text(MessageKeys::aiAnalysisReviewKindCharacter);
    if (blockKind == QLatin1String("world_rule")) return text(MessageKeys::aiAnalysisReviewKindWorldRule);
    if (blockKind == QLatin1String("event")) return text(MessageKeys::aiAnalysisReviewKindEvent);
    if (blockKind == QLatin1String("foreshadowing")) return text(MessageKeys::aiAnalysisReviewKindForeshadowing);
    return text(MessageKeys::aiAnalysisReviewKindOther);
}

// Keys are compared exactly, in the camel-case form the payload stores them in.
QString ChapterAnalysisReviewStrings::detailLabel(const QString &key) const {
    static const QHash<QString, QLatin1StringView> labels{
        {QStringLiteral("roleTier"), MessageKeys::aiAnalysisReviewLabelRoleTier},
        {QStringLiteral("aliases"), MessageKeys::aiAnalysisReviewLabelAliases},
        {QStringLiteral("tagline"), MessageKeys::aiAnalysisReviewLabelTagline},
        {QStringLiteral("goal"), MessageKeys::aiAnalysisReviewLabelGoal},
        {QStringLiteral("motivation"), MessageKeys::aiAnalysisReviewLabelMotivation},
        {QStringLiteral("internalConflict"), MessageKeys::aiAnalysisReviewLabelInternalConflict},
        {QStringLiteral("externalConflict"), MessageKeys::aiAnalysisReviewLabelExternalConflict},
        {QStringLiteral("actions"), MessageKeys::aiAnalysisReviewLabelActions},
        {QStringLiteral("participantNames"), MessageKeys::aiAnalysisReviewLabelParticipants},
        {QStringLiteral("consequence"), MessageKeys::aiAnalysisReviewLabelConsequence},
        {QStringLiteral("worldType"), MessageKeys::aiAnalysisReviewLabelWorldElementType},
        {QStringLiteral("tags"), MessageKeys::aiAnalysisReviewLabelTags},
        {QStringLiteral("relatedCharacter"), MessageKeys::aiAnalysisReviewLabelRelatedCharacter},
        {QStringLiteral("payoffHint"), MessageKeys::aiAnalysisReviewLabelPayoffHint},
        {QStringLiteral("status"), MessageKeys::aiAnalysisReviewLabelStatus},
        {QStringLiteral("resolvedChapterId"), MessageKeys::aiAnalysisReviewLabelResolvedChapter},
        {QStringLiteral("resolution"), MessageKeys::aiAnalysisReviewLabelResolution},
    };
    const auto found = labels.constFind(key);
    // An unlisted key is returned unchanged and becomes the label itself, so a new payload field
    // still gets a row. This differs from reviewNoteTitle, which hides unknown ids.
    return found == labels.constEnd() ? key : text(*found);
}

// "betrayal" is looked up as a label, while an unlisted "rivalry" comes back as "rivalry" and an
// empty type as empty text.
QString ChapterAnalysisReviewStrings::eventTypeLabel(const QString &eventType) const {
    static const QHash<QString, QLatin1StringView> labels{
        {QStringLiteral("conflict"), MessageKeys::aiAnalysisReviewLabelConflict},
        {QStringLiteral("cooperation"), MessageKeys::aiAnalysisReviewLabelCooperation},
        {QStringLiteral("misunderstanding"), MessageKeys::aiAnalysisReviewLabelMisunderstanding},
        {QStringLiteral("test"), MessageKeys::aiAnalysisReviewLabelTest},
        {QStringLiteral("promise"), MessageKeys::aiAnalysisReviewLabelPromise},
        {QStringLiteral("betrayal"), MessageKeys::aiAnalysisReviewLabelBetrayal},
        {QStringLiteral("reconciliation"), MessageKeys::aiAnalysisReviewLabelReconciliation},
        {QStringLiteral("emotional_warming"), MessageKeys::aiAnalysisReviewLabelEmotionalWarming},
        {QStringLiteral("emotional_cooling"), MessageKeys::aiAnalysisReviewLabelEmotionalCooling},
    };
    const auto found = labels.constFind(eventType);
    return found == labels.constEnd() ? eventType : text(*found);
}

QString ChapterAnalysisReviewStrings::actionError(const QString &error) const {
    return appText(MessageKeys::aiAnalysisReviewActionError, {{QStringLiteral("error"), error}});
}

// One side with text is enough, so a new block with only a proposed title counts. The result is
// false only when both sides are blank; equal titles are not treated specially.
bool AnalysisSuggestionPreview::hasTitleComparison() const {
    return !TextRules::isBlank(currentTitle) || !TextRules::isBlank(proposedTitle);
}

// Same rule as for titles, judged separately, so a chapter preview can have a summary comparison
// and no title comparison.
bool AnalysisSuggestionPreview::hasSummaryComparison() const {
    return !TextRules::isBlank(currentSummary) || !TextRules::isBlank(proposedSummary);
}

// Valid JSON that is not an object, such as [1, 2], is replaced by an empty object, so the
// builders can look up keys without checking the type again.
Json _decodePayload(const QString &payloadJson) {
    Json decoded = json::parse(payloadJson);
    return decoded.is_object() ? decoded : Json::object();
}

// Anything but an array gives empty text, so a missing list reads as no entries. For ["hope", " ",
// null, 3] the result is "hope / 3".
QString _joinList(const Json &value) {
    if (!value.is_array()) return {};
    QStringList parts;
    for (const Json &element : value) {
        // Trimming comes before the test, so elements made only of spaces are dropped too.
        const QString text = elementText(element).trimmed();
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" / "));
}

// Only the outer array is joined; an array or object inside it appears as JSON text, because
// _joinList passes each element to elementText.
QString _displayValue(const Json &value) {
    if (value.is_array()) return _joinList(value);
    return elementText(value).trimmed();
}

// Uses tryParse, unlike _decodePayload, so a payload that cannot be parsed or is not an object
// simply answers false. The mode is passed on as an optional, leaving the case without one to the
// shared rule.
bool _isReadOnlyAnalysis(const StorySuggestion &suggestion) {
    const std::optional<Json> payload = json::tryParse(suggestion.payloadJson);
    if (!payload || !payload->is_object()) return false;
    const std::optional<QString> mode = json::readOptionalString(*payload, "mode");
    return AiStorySuggestionModes::isReadOnlyAnalysis(mode);
}

// The repository pointer, suggestion and strings are taken by value, so the coroutine frame owns
// them and they stay valid while a read is suspended, even if the caller's own copies are gone.
QCoro::Task<AnalysisSuggestionPreview> _buildPreview(std::shared_ptr<StoryRepository> repository,
                                                     StorySuggestion suggestion, ChapterAnalysisReviewStrings strings) {
    const Json payload = _decodePayload(suggestion.payloadJson);
    const QString mode = field(payload, "mode");
    if (mode == QLatin1String("chapter_meta")) {
        // The suggestion's chapter id wins, and the target id stands in when there is none.
        const std::optional<QString> chapterId = suggestion.chapterId ? suggestion.chapterId : suggestion.targetId;
        std::optional<QString> currentSummary;
        if (chapterId) {
            const QString id = *chapterId;
            // With an id the chapter has to exist, since the lookup throws otherwise and no
            // preview is returned. With no id at all the preview is still built, just without a
            // current summary.
            const StoryChapter chapter = co_await repository->getChapterOrThrow(id);
            currentSummary = chapter.summary;
        }
        co_return chapterMetaPreview(payload, currentSummary, strings);
    }
    // Character suggestions apply as block writes, so they are previewed as blocks too.
    if (mode == QLatin1String("block_create") || mode == QLatin1String("block_update") ||
        mode == QLatin1String("character_block_create") || mode == QLatin1String("character_block_update")) {
        // Stays empty when the suggestion names no target, as for a block yet to be created. A
        // create suggestion that does carry a target id is looked up as well.
        std::optional<StoryBlock> block;
        if (suggestion.targetId) {
            const QString id = *suggestion.targetId;
            block = co_await repository->getBlock(id);
        }
        co_return blockPreview(mode, payload, block, strings);
    }
    // From here on the previews are built from the payload alone, with no repository read.
    if (mode == QLatin1String("relationship_review")) co_return relationshipPreview(payload, strings);
    if (mode == QLatin1String("rhythm_assessment")) co_return rhythmPreview(payload, strings);
    if (mode == QLatin1String("chapter_analysis_review_note")) co_return reviewNotePreview(payload, strings);
    if (mode == QLatin1String("faction_create") || mode == QLatin1String("power_stage_create")) {
        co_return worldEntryPreview(mode, payload, strings);
    }
    // Must stay last, as it accepts any mode; a new mode needs its own test above this line.
    co_return otherPreview(mode, payload, strings);
}

} // namespace inkvale
