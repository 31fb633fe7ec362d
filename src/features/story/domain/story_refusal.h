/*
 * Defines the exception with which story operations refuse a change, and the fixed codes that say
 * why. A thrower passes one code, the constructor turns it into a message, and a handler can catch
 * the result as a plain StateError or look at the code. The text of a code does two jobs: it
 * identifies the reason and it forms the end of the catalogue key. Changing that text therefore
 * means changing the catalogue entry too. The last four codes are the exception, since their keys
 * are mapped by hand.
 */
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
    // Being explicit, it keeps a bare string from turning into a refusal unnoticed. `args` holds
    // named values for the message, such as the "id" that `planSummaryImpact` passes; without them
    // the text is looked up with an empty set.
    explicit StoryRefusal(const QString &code, const QHash<QString, QString> &args = {});

    // The refusal of a world entry that breaks its limits.
    static StoryRefusal worldEntry(WorldEntryRefusal refusal);

    // The codes are views over string literals, which live as long as the program, so a copied
    // view stays valid. As constexpr static members they are implicitly inline and need no
    // definition in a source file. A QString is made from one when it is passed to the
    // constructor.
    static constexpr QLatin1StringView worldEntryNodeMissing{"worldEntryNodeMissing"};
    static constexpr QLatin1StringView worldEntryBlockMissing{"worldEntryBlockMissing"};
    static constexpr QLatin1StringView foreshadowingBlank{"foreshadowingBlank"};
    static constexpr QLatin1StringView rhythmTreeOfOtherWork{"rhythmTreeOfOtherWork"};
    // Codes are compared as whole strings, so this one, `chapterSummaryChanged` and
    // `summaryChangedElsewhere` lead to three separate messages despite their likeness.
    static constexpr QLatin1StringView sourceSummaryChanged{"sourceSummaryChanged"};
    static constexpr QLatin1StringView chapterInSeveralMinorRhythms{"chapterInSeveralMinorRhythms"};
    // `buildSummaryGenerationPrompt` does not use this one for a blank source text; it throws
    // `syncSourceBlank`.
    static constexpr QLatin1StringView sourceSummaryBlank{"sourceSummaryBlank"};
    static constexpr QLatin1StringView syncTargetMissing{"syncTargetMissing"};
    static constexpr QLatin1StringView parentRhythmMissing{"parentRhythmMissing"};
    static constexpr QLatin1StringView minorRhythmRecordMissing{"minorRhythmRecordMissing"};
    static constexpr QLatin1StringView chapterSummaryBlank{"chapterSummaryBlank"};
    static constexpr QLatin1StringView noChildSummaries{"noChildSummaries"};
    // Shares its prefix with the form codes at the end of the list but not their treatment: its
    // key is "storyRefusal.worldEntryNameTaken", and `worldEntry` cannot produce it.
    static constexpr QLatin1StringView worldEntryNameTaken{"worldEntryNameTaken"};
    static constexpr QLatin1StringView mergeProposalIncomplete{"mergeProposalIncomplete"};
    static constexpr QLatin1StringView mergeNeedsOneOutline{"mergeNeedsOneOutline"};
    static constexpr QLatin1StringView mergeRangeHoldsOther{"mergeRangeHoldsOther"};
    // Merging, splitting and segments have codes of their own even where the names run parallel,
    // as in `mergeNeedsOneOutline`, `splitNeedsOneOutline` and `segmentNeedsOneOutline`, so each
    // can have its own wording.
    static constexpr QLatin1StringView splitProposalIncomplete{"splitProposalIncomplete"};
    static constexpr QLatin1StringView splitNeedsOneOutline{"splitNeedsOneOutline"};
    static constexpr QLatin1StringView splitSourceMissing{"splitSourceMissing"};
    static constexpr QLatin1StringView splitSourceRecordMissing{"splitSourceRecordMissing"};
    static constexpr QLatin1StringView splitSourceWithoutBook{"splitSourceWithoutBook"};
    static constexpr QLatin1StringView splitMinorMissing{"splitMinorMissing"};
    static constexpr QLatin1StringView splitMinorRecordMissing{"splitMinorRecordMissing"};
    static constexpr QLatin1StringView splitMinorMoved{"splitMinorMoved"};
    static constexpr QLatin1StringView splitMinorsWithoutRanges{"splitMinorsWithoutRanges"};
    static constexpr QLatin1StringView draftOutlineExists{"draftOutlineExists"};
    static constexpr QLatin1StringView draftIncomplete{"draftIncomplete"};
    static constexpr QLatin1StringView draftMajorInvalid{"draftMajorInvalid"};
    static constexpr QLatin1StringView draftMajorEmpty{"draftMajorEmpty"};
    static constexpr QLatin1StringView draftMinorInvalid{"draftMinorInvalid"};
    static constexpr QLatin1StringView draftNotContiguous{"draftNotContiguous"};
    static constexpr QLatin1StringView draftChaptersChanged{"draftChaptersChanged"};
    static constexpr QLatin1StringView draftOrderChanged{"draftOrderChanged"};
    static constexpr QLatin1StringView draftNotCovering{"draftNotCovering"};
    static constexpr QLatin1StringView draftVersionsMissing{"draftVersionsMissing"};
    static constexpr QLatin1StringView draftTextChanged{"draftTextChanged"};
    static constexpr QLatin1StringView draftAnalysisStale{"draftAnalysisStale"};
    static constexpr QLatin1StringView bondCoreOnly{"bondCoreOnly"};
    static constexpr QLatin1StringView bondCharacterPresent{"bondCharacterPresent"};
    static constexpr QLatin1StringView bondEventNeedsLane{"bondEventNeedsLane"};
    static constexpr QLatin1StringView reorderMinorMissing{"reorderMinorMissing"};
    static constexpr QLatin1StringView reorderMinorWithoutTree{"reorderMinorWithoutTree"};
    static constexpr QLatin1StringView reorderMinorWithoutParent{"reorderMinorWithoutParent"};
    static constexpr QLatin1StringView reorderParentMissing{"reorderParentMissing"};
    static constexpr QLatin1StringView reorderNoSiblings{"reorderNoSiblings"};
    static constexpr QLatin1StringView summaryNeedsNoApproval{"summaryNeedsNoApproval"};
    static constexpr QLatin1StringView summaryChangedWhileWaiting{"summaryChangedWhileWaiting"};
    static constexpr QLatin1StringView summaryTargetMismatch{"summaryTargetMismatch"};
    static constexpr QLatin1StringView summaryNotReady{"summaryNotReady"};
    static constexpr QLatin1StringView rhythmNodeMissing{"rhythmNodeMissing"};
    static constexpr QLatin1StringView summaryChangedElsewhere{"summaryChangedElsewhere"};
    // A generated text that trims to nothing is refused by `prepareSummaryChange` under
    // `aiSummaryEmpty`, not under this code.
    static constexpr QLatin1StringView summaryBlank{"summaryBlank"};
    // `prepareSummaryChange` does not throw this for an unapproved change. It returns the change
    // in the state `needsReview`, so waiting for the author is an ordinary result there and not a
    // failure.
    static constexpr QLatin1StringView summaryNeedsApproval{"summaryNeedsApproval"};
    static constexpr QLatin1StringView chapterSummaryChanged{"chapterSummaryChanged"};
    static constexpr QLatin1StringView regionAmbiguous{"regionAmbiguous"};
    static constexpr QLatin1StringView rhythmTreeMissing{"rhythmTreeMissing"};
    static constexpr QLatin1StringView segmentIncomplete{"segmentIncomplete"};
    static constexpr QLatin1StringView segmentNeedsOneOutline{"segmentNeedsOneOutline"};
    static constexpr QLatin1StringView segmentNeedsBookAndMajor{"segmentNeedsBookAndMajor"};
    static constexpr QLatin1StringView segmentOutsideOneMajor{"segmentOutsideOneMajor"};
    static constexpr QLatin1StringView segmentExists{"segmentExists"};
    static constexpr QLatin1StringView segmentOverlaps{"segmentOverlaps"};
    static constexpr QLatin1StringView rhythmTitleAndSummaryNeeded{"rhythmTitleAndSummaryNeeded"};
    static constexpr QLatin1StringView minorRhythmTitleAndSummaryNeeded{"minorRhythmTitleAndSummaryNeeded"};
    static constexpr QLatin1StringView chapterTextBlank{"chapterTextBlank"};
    static constexpr QLatin1StringView neighbourNeedsAChapter{"neighbourNeedsAChapter"};
    // Thrown by `planSummaryImpact` when following parents returns to a node already visited, or
    // when the walk through children meets a node on its own path. If two nodes name each other as
    // parent, the second step upward finds the source again. It carries no arguments, so the
    // message cannot name the node.
    static constexpr QLatin1StringView summaryDependencyCycle{"summaryDependencyCycle"};
    // Carries the repeated id as "id". The check runs while the nodes are being indexed, before
    // the source is looked up, so a list with both faults reports the repetition.
    static constexpr QLatin1StringView summaryNodeRepeated{"summaryNodeRepeated"};
    // Here "id" is the source the plan was asked for. An empty node list ends in this refusal as
    // well, since no source can be found in it.
    static constexpr QLatin1StringView summaryNodeMissing{"summaryNodeMissing"};
    // Here "id" is the absent parent, not the node that names it. All nodes are checked, so a
    // broken link in a branch unrelated to the source also stops the plan.
    static constexpr QLatin1StringView summaryParentMissing{"summaryParentMissing"};
    // Thrown by `buildSummaryGenerationPrompt` before it puts any text together, so a blank source
    // does not yield a prompt.
    static constexpr QLatin1StringView syncSourceBlank{"syncSourceBlank"};
    // Thrown by `prepareSummaryChange` for a blank new summary. Within `executeSummaryBatch` it is
    // caught and becomes the error text of that one target. If the target's present summary is
    // blank too, the batch reports the target as unchanged and this code does not arise.
    static constexpr QLatin1StringView aiSummaryEmpty{"aiSummaryEmpty"};
    static constexpr QLatin1StringView summaryReviewNeedsPending{"summaryReviewNeedsPending"};
    static constexpr QLatin1StringView summaryServiceUnavailable{"summaryServiceUnavailable"};
    static constexpr QLatin1StringView rhythmTreeWithoutBook{"rhythmTreeWithoutBook"};
    static constexpr QLatin1StringView avatarUploadWithoutAddress{"avatarUploadWithoutAddress"};
    static constexpr QLatin1StringView coverStorageUnavailable{"coverStorageUnavailable"};
    static constexpr QLatin1StringView singleBodyKeepsOneChapter{"singleBodyKeepsOneChapter"};
    static constexpr QLatin1StringView specialChaptersUnsupported{"specialChaptersUnsupported"};
    static constexpr QLatin1StringView factsCardMismatch{"factsCardMismatch"};
    static constexpr QLatin1StringView factsFromOutdatedChapter{"factsFromOutdatedChapter"};
    static constexpr QLatin1StringView characterSuggestionTarget{"characterSuggestionTarget"};
    static constexpr QLatin1StringView suggestionWithoutEntryKind{"suggestionWithoutEntryKind"};
    static constexpr QLatin1StringView foreshadowingExists{"foreshadowingExists"};
    static constexpr QLatin1StringView suggestionWithoutTargetEntry{"suggestionWithoutTargetEntry"};
    static constexpr QLatin1StringView suggestionTargetEntryMissing{"suggestionTargetEntryMissing"};
    static constexpr QLatin1StringView suggestionTargetKindChanged{"suggestionTargetKindChanged"};
    static constexpr QLatin1StringView suggestionTargetChanged{"suggestionTargetChanged"};
    static constexpr QLatin1StringView curationWithoutEvidence{"curationWithoutEvidence"};
    static constexpr QLatin1StringView curationTargetStale{"curationTargetStale"};
    static constexpr QLatin1StringView curationKindUnsupported{"curationKindUnsupported"};
    static constexpr QLatin1StringView curationEvidenceDamaged{"curationEvidenceDamaged"};
    static constexpr QLatin1StringView curationTargetEditedByAuthor{"curationTargetEditedByAuthor"};
    static constexpr QLatin1StringView curationChapterChanged{"curationChapterChanged"};
    static constexpr QLatin1StringView suggestionWithoutGraphNode{"suggestionWithoutGraphNode"};
    // The counterpart of the role tier `temporary`, which exists only at run time and for which
    // `isFormalRole` is false.
    static constexpr QLatin1StringView temporaryCharacterNotStored{"temporaryCharacterNotStored"};
    static constexpr QLatin1StringView characterStillMentioned{"characterStillMentioned"};
    static constexpr QLatin1StringView characterInRelationshipGraph{"characterInRelationshipGraph"};
    static constexpr QLatin1StringView suggestionStale{"suggestionStale"};
    static constexpr QLatin1StringView suggestionChangedWhileApplying{"suggestionChangedWhileApplying"};
    static constexpr QLatin1StringView suggestionOfOtherWork{"suggestionOfOtherWork"};
    static constexpr QLatin1StringView chapterHasUnsavedEdits{"chapterHasUnsavedEdits"};
    static constexpr QLatin1StringView suggestionNotAccepted{"suggestionNotAccepted"};
    static constexpr QLatin1StringView suggestionModeUnsupported{"suggestionModeUnsupported"};
    static constexpr QLatin1StringView chapterDeletedWhileSaving{"chapterDeletedWhileSaving"};
    static constexpr QLatin1StringView suggestionStatusRefused{"suggestionStatusRefused"};
    static constexpr QLatin1StringView bondTypeAndStateNeeded{"bondTypeAndStateNeeded"};
    static constexpr QLatin1StringView bondLaneMissing{"bondLaneMissing"};
    static constexpr QLatin1StringView bondCharacterCardMissing{"bondCharacterCardMissing"};
    static constexpr QLatin1StringView bondEventTitleNeeded{"bondEventTitleNeeded"};
    static constexpr QLatin1StringView bondEventMissing{"bondEventMissing"};
    static constexpr QLatin1StringView suggestionWithoutChapter{"suggestionWithoutChapter"};
    static constexpr QLatin1StringView suggestionWithoutSummary{"suggestionWithoutSummary"};
    static constexpr QLatin1StringView suggestionWithoutWork{"suggestionWithoutWork"};
    static constexpr QLatin1StringView notChapterTitleSuggestion{"notChapterTitleSuggestion"};
    static constexpr QLatin1StringView minorRhythmNeedsChapter{"minorRhythmNeedsChapter"};
    static constexpr QLatin1StringView chapterOutsideOneMajor{"chapterOutsideOneMajor"};
    static constexpr QLatin1StringView outlineChangedWhileReviewing{"outlineChangedWhileReviewing"};
    static constexpr QLatin1StringView chapterChangedWhileReviewing{"chapterChangedWhileReviewing"};
    static constexpr QLatin1StringView regionChaptersNotContiguous{"regionChaptersNotContiguous"};
    static constexpr QLatin1StringView regionChapterWithoutSummary{"regionChapterWithoutSummary"};
    static constexpr QLatin1StringView regionChapterSummaryTooLong{"regionChapterSummaryTooLong"};
    static constexpr QLatin1StringView proseWithoutMaterial{"proseWithoutMaterial"};
    static constexpr QLatin1StringView proseSummaryTooShort{"proseSummaryTooShort"};
    static constexpr QLatin1StringView proseGeneratedEmpty{"proseGeneratedEmpty"};
    static constexpr QLatin1StringView regionOnlyForFactions{"regionOnlyForFactions"};
    // Separate from `aiSummaryEmpty`, which `prepareSummaryChange` throws when it was given a text
    // and that text is blank.
    static constexpr QLatin1StringView aiSummaryFieldMissing{"aiSummaryFieldMissing"};
    // The last code whose key is simply "storyRefusal." and the code. Those below are named one by
    // one in `storyRefusalKey`; a new code with a borrowed text needs a line there, or it is
    // looked up under the prefixed key.
    static constexpr QLatin1StringView chapterAnalysisExists{"chapterAnalysisExists"};
    // Read under the AI notice of the same words, which takes {title}.
    static constexpr QLatin1StringView childSummaryBlank{"childSummaryBlank"};
    // Read under the world entry form's texts.
    static constexpr QLatin1StringView worldEntryBlank{"worldEntryBlank"};
    // `worldEntry` makes this from `WorldEntryRefusal::titleTooLong`; its key is
    // "worldEntryFormTitleTooLong".
    static constexpr QLatin1StringView worldEntryTitleTooLong{"worldEntryTitleTooLong"};
    // Also what `worldEntry` returns for a value that is neither `blank` nor `titleTooLong`.
    static constexpr QLatin1StringView worldEntryContentTooLong{"worldEntryContentTooLong"};
};

} // namespace inkvale
