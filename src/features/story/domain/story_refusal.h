#pragma once

#include "features/story/domain/world_entry_validation.h"
#include "shared/domain/app_exception.h"

#include <QHash>
#include <QString>

namespace inkvale {

// A change the story data refuses. `code()` names the reason for the program and the log; the
// message is the catalogue's text "storyRefusal.<code>" in the interface language, so every
// screen that tells a StateError as it stands tells this one in the author's language.
class StoryRefusal : public StateError {
public:
    explicit StoryRefusal(const QString &code, const QHash<QString, QString> &args = {});

    // The refusal of a world entry that breaks its limits.
    static StoryRefusal worldEntry(WorldEntryRefusal refusal);

    static inline const QString worldEntryNodeMissing = QStringLiteral("worldEntryNodeMissing");
    static inline const QString worldEntryBlockMissing = QStringLiteral("worldEntryBlockMissing");
    static inline const QString foreshadowingBlank = QStringLiteral("foreshadowingBlank");
    static inline const QString rhythmTreeOfOtherWork = QStringLiteral("rhythmTreeOfOtherWork");
    static inline const QString sourceSummaryChanged = QStringLiteral("sourceSummaryChanged");
    static inline const QString chapterInSeveralMinorRhythms = QStringLiteral("chapterInSeveralMinorRhythms");
    static inline const QString sourceSummaryBlank = QStringLiteral("sourceSummaryBlank");
    static inline const QString syncTargetMissing = QStringLiteral("syncTargetMissing");
    static inline const QString parentRhythmMissing = QStringLiteral("parentRhythmMissing");
    static inline const QString minorRhythmRecordMissing = QStringLiteral("minorRhythmRecordMissing");
    static inline const QString chapterSummaryBlank = QStringLiteral("chapterSummaryBlank");
    static inline const QString noChildSummaries = QStringLiteral("noChildSummaries");
    static inline const QString worldEntryNameTaken = QStringLiteral("worldEntryNameTaken");
    static inline const QString mergeProposalIncomplete = QStringLiteral("mergeProposalIncomplete");
    static inline const QString mergeNeedsOneOutline = QStringLiteral("mergeNeedsOneOutline");
    static inline const QString mergeRangeHoldsOther = QStringLiteral("mergeRangeHoldsOther");
    static inline const QString splitProposalIncomplete = QStringLiteral("splitProposalIncomplete");
    static inline const QString splitNeedsOneOutline = QStringLiteral("splitNeedsOneOutline");
    static inline const QString splitSourceMissing = QStringLiteral("splitSourceMissing");
    static inline const QString splitSourceRecordMissing = QStringLiteral("splitSourceRecordMissing");
    static inline const QString splitSourceWithoutBook = QStringLiteral("splitSourceWithoutBook");
    static inline const QString splitMinorMissing = QStringLiteral("splitMinorMissing");
    static inline const QString splitMinorRecordMissing = QStringLiteral("splitMinorRecordMissing");
    static inline const QString splitMinorMoved = QStringLiteral("splitMinorMoved");
    static inline const QString splitMinorsWithoutRanges = QStringLiteral("splitMinorsWithoutRanges");
    static inline const QString draftOutlineExists = QStringLiteral("draftOutlineExists");
    static inline const QString draftIncomplete = QStringLiteral("draftIncomplete");
    static inline const QString draftMajorInvalid = QStringLiteral("draftMajorInvalid");
    static inline const QString draftMajorEmpty = QStringLiteral("draftMajorEmpty");
    static inline const QString draftMinorInvalid = QStringLiteral("draftMinorInvalid");
    static inline const QString draftNotContiguous = QStringLiteral("draftNotContiguous");
    static inline const QString draftChaptersChanged = QStringLiteral("draftChaptersChanged");
    static inline const QString draftOrderChanged = QStringLiteral("draftOrderChanged");
    static inline const QString draftNotCovering = QStringLiteral("draftNotCovering");
    static inline const QString draftVersionsMissing = QStringLiteral("draftVersionsMissing");
    static inline const QString draftTextChanged = QStringLiteral("draftTextChanged");
    static inline const QString draftAnalysisStale = QStringLiteral("draftAnalysisStale");
    static inline const QString bondCoreOnly = QStringLiteral("bondCoreOnly");
    static inline const QString bondCharacterPresent = QStringLiteral("bondCharacterPresent");
    static inline const QString bondEventNeedsLane = QStringLiteral("bondEventNeedsLane");
    static inline const QString reorderMinorMissing = QStringLiteral("reorderMinorMissing");
    static inline const QString reorderMinorWithoutTree = QStringLiteral("reorderMinorWithoutTree");
    static inline const QString reorderMinorWithoutParent = QStringLiteral("reorderMinorWithoutParent");
    static inline const QString reorderParentMissing = QStringLiteral("reorderParentMissing");
    static inline const QString reorderNoSiblings = QStringLiteral("reorderNoSiblings");
    static inline const QString summaryNeedsNoApproval = QStringLiteral("summaryNeedsNoApproval");
    static inline const QString summaryChangedWhileWaiting = QStringLiteral("summaryChangedWhileWaiting");
    static inline const QString summaryTargetMismatch = QStringLiteral("summaryTargetMismatch");
    static inline const QString summaryNotReady = QStringLiteral("summaryNotReady");
    static inline const QString rhythmNodeMissing = QStringLiteral("rhythmNodeMissing");
    static inline const QString summaryChangedElsewhere = QStringLiteral("summaryChangedElsewhere");
    static inline const QString summaryBlank = QStringLiteral("summaryBlank");
    static inline const QString summaryNeedsApproval = QStringLiteral("summaryNeedsApproval");
    static inline const QString chapterSummaryChanged = QStringLiteral("chapterSummaryChanged");
    static inline const QString regionAmbiguous = QStringLiteral("regionAmbiguous");
    static inline const QString rhythmTreeMissing = QStringLiteral("rhythmTreeMissing");
    static inline const QString segmentIncomplete = QStringLiteral("segmentIncomplete");
    static inline const QString segmentNeedsOneOutline = QStringLiteral("segmentNeedsOneOutline");
    static inline const QString segmentNeedsBookAndMajor = QStringLiteral("segmentNeedsBookAndMajor");
    static inline const QString segmentOutsideOneMajor = QStringLiteral("segmentOutsideOneMajor");
    static inline const QString segmentExists = QStringLiteral("segmentExists");
    static inline const QString segmentOverlaps = QStringLiteral("segmentOverlaps");
    static inline const QString rhythmTitleAndSummaryNeeded = QStringLiteral("rhythmTitleAndSummaryNeeded");
    static inline const QString minorRhythmTitleAndSummaryNeeded = QStringLiteral("minorRhythmTitleAndSummaryNeeded");
    static inline const QString chapterTextBlank = QStringLiteral("chapterTextBlank");
    static inline const QString neighbourNeedsAChapter = QStringLiteral("neighbourNeedsAChapter");
    static inline const QString summaryDependencyCycle = QStringLiteral("summaryDependencyCycle");
    static inline const QString summaryNodeRepeated = QStringLiteral("summaryNodeRepeated");
    static inline const QString summaryNodeMissing = QStringLiteral("summaryNodeMissing");
    static inline const QString summaryParentMissing = QStringLiteral("summaryParentMissing");
    static inline const QString syncSourceBlank = QStringLiteral("syncSourceBlank");
    static inline const QString aiSummaryEmpty = QStringLiteral("aiSummaryEmpty");
    static inline const QString summaryReviewNeedsPending = QStringLiteral("summaryReviewNeedsPending");
    static inline const QString summaryServiceUnavailable = QStringLiteral("summaryServiceUnavailable");
    static inline const QString rhythmTreeWithoutBook = QStringLiteral("rhythmTreeWithoutBook");
    static inline const QString avatarUploadWithoutAddress = QStringLiteral("avatarUploadWithoutAddress");
    static inline const QString coverStorageUnavailable = QStringLiteral("coverStorageUnavailable");
    static inline const QString singleBodyKeepsOneChapter = QStringLiteral("singleBodyKeepsOneChapter");
    static inline const QString specialChaptersUnsupported = QStringLiteral("specialChaptersUnsupported");
    static inline const QString factsCardMismatch = QStringLiteral("factsCardMismatch");
    static inline const QString factsFromOutdatedChapter = QStringLiteral("factsFromOutdatedChapter");
    static inline const QString characterSuggestionTarget = QStringLiteral("characterSuggestionTarget");
    static inline const QString suggestionWithoutEntryKind = QStringLiteral("suggestionWithoutEntryKind");
    static inline const QString foreshadowingExists = QStringLiteral("foreshadowingExists");
    static inline const QString suggestionWithoutTargetEntry = QStringLiteral("suggestionWithoutTargetEntry");
    static inline const QString suggestionTargetEntryMissing = QStringLiteral("suggestionTargetEntryMissing");
    static inline const QString suggestionTargetKindChanged = QStringLiteral("suggestionTargetKindChanged");
    static inline const QString suggestionTargetChanged = QStringLiteral("suggestionTargetChanged");
    static inline const QString curationWithoutEvidence = QStringLiteral("curationWithoutEvidence");
    static inline const QString curationTargetStale = QStringLiteral("curationTargetStale");
    static inline const QString curationKindUnsupported = QStringLiteral("curationKindUnsupported");
    static inline const QString curationEvidenceDamaged = QStringLiteral("curationEvidenceDamaged");
    static inline const QString curationTargetEditedByAuthor = QStringLiteral("curationTargetEditedByAuthor");
    static inline const QString curationChapterChanged = QStringLiteral("curationChapterChanged");
    static inline const QString suggestionWithoutGraphNode = QStringLiteral("suggestionWithoutGraphNode");
    static inline const QString temporaryCharacterNotStored = QStringLiteral("temporaryCharacterNotStored");
    static inline const QString characterStillMentioned = QStringLiteral("characterStillMentioned");
    static inline const QString characterInRelationshipGraph = QStringLiteral("characterInRelationshipGraph");
    static inline const QString suggestionStale = QStringLiteral("suggestionStale");
    static inline const QString suggestionChangedWhileApplying = QStringLiteral("suggestionChangedWhileApplying");
    static inline const QString suggestionOfOtherWork = QStringLiteral("suggestionOfOtherWork");
    static inline const QString chapterHasUnsavedEdits = QStringLiteral("chapterHasUnsavedEdits");
    static inline const QString suggestionNotAccepted = QStringLiteral("suggestionNotAccepted");
    static inline const QString suggestionModeUnsupported = QStringLiteral("suggestionModeUnsupported");
    static inline const QString chapterDeletedWhileSaving = QStringLiteral("chapterDeletedWhileSaving");
    static inline const QString suggestionStatusRefused = QStringLiteral("suggestionStatusRefused");
    static inline const QString bondTypeAndStateNeeded = QStringLiteral("bondTypeAndStateNeeded");
    static inline const QString bondLaneMissing = QStringLiteral("bondLaneMissing");
    static inline const QString bondCharacterCardMissing = QStringLiteral("bondCharacterCardMissing");
    static inline const QString bondEventTitleNeeded = QStringLiteral("bondEventTitleNeeded");
    static inline const QString bondEventMissing = QStringLiteral("bondEventMissing");
    static inline const QString suggestionWithoutChapter = QStringLiteral("suggestionWithoutChapter");
    static inline const QString suggestionWithoutSummary = QStringLiteral("suggestionWithoutSummary");
    static inline const QString suggestionWithoutWork = QStringLiteral("suggestionWithoutWork");
    static inline const QString notChapterTitleSuggestion = QStringLiteral("notChapterTitleSuggestion");
    static inline const QString minorRhythmNeedsChapter = QStringLiteral("minorRhythmNeedsChapter");
    static inline const QString chapterOutsideOneMajor = QStringLiteral("chapterOutsideOneMajor");
    static inline const QString outlineChangedWhileReviewing = QStringLiteral("outlineChangedWhileReviewing");
    static inline const QString chapterChangedWhileReviewing = QStringLiteral("chapterChangedWhileReviewing");
    static inline const QString regionChaptersNotContiguous = QStringLiteral("regionChaptersNotContiguous");
    static inline const QString regionChapterWithoutSummary = QStringLiteral("regionChapterWithoutSummary");
    static inline const QString regionChapterSummaryTooLong = QStringLiteral("regionChapterSummaryTooLong");
    static inline const QString proseWithoutMaterial = QStringLiteral("proseWithoutMaterial");
    static inline const QString proseSummaryTooShort = QStringLiteral("proseSummaryTooShort");
    static inline const QString proseGeneratedEmpty = QStringLiteral("proseGeneratedEmpty");
    static inline const QString regionOnlyForFactions = QStringLiteral("regionOnlyForFactions");
    static inline const QString aiSummaryFieldMissing = QStringLiteral("aiSummaryFieldMissing");
    static inline const QString chapterAnalysisExists = QStringLiteral("chapterAnalysisExists");
    // Read under the AI notice of the same words, which takes {title}.
    static inline const QString childSummaryBlank = QStringLiteral("childSummaryBlank");
    // Read under the world entry form's texts.
    static inline const QString worldEntryBlank = QStringLiteral("worldEntryBlank");
    static inline const QString worldEntryTitleTooLong = QStringLiteral("worldEntryTitleTooLong");
    static inline const QString worldEntryContentTooLong = QStringLiteral("worldEntryContentTooLong");
};

} // namespace inkvale
