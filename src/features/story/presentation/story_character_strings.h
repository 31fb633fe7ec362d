/*
 * Gives widgets and pages a named accessor for each message, which keeps the spelling of the keys
 * out of the screens. The accessors pass a plain string key down to one public lookup, and those
 * with a variable part add a hash of named arguments. The library class has its own accessors but
 * borrows that same lookup. Because keys are strings, a misspelt one still compiles, so a renamed
 * message has to be changed here by hand.
 */
#pragma once

#include "features/story/domain/story_character_generator.h"
#include "features/story/domain/story_character_profile.h"

#include <QHash>
#include <QString>

// Only pointers to QWidget appear below, so the declaration is enough and the widget headers stay
// out of every includer.
class QWidget;

namespace inkvale {

// The texts of the character sheets, widgets and pages, read from the message tables in the
// interface language at the moment of the call (so a screen that sets its texts again on a
// change of language follows it).
class StoryCharacterStrings {
public:
    // For the interface language in force above the widget.
    static StoryCharacterStrings of(const QWidget *context = nullptr);

    // A value outside the enum gets the supporting label, in step with
    // StoryCharacterVisuals::tierColor, which falls back to the supporting colour.
    QString tierLabel(StoryCharacterRoleTier tier) const;
    // A value outside the enum is labelled as other.
    QString genderLabel(StoryCharacterGender gender) const;
    QString genderFieldLabel() const { return _t("storyCharacterGenderFieldLabel"); }
    // A value outside the enum is labelled as urban.
    QString styleLabel(StoryCharacterGenerationStyle style) const;
    // A value outside the enum is labelled as balanced.
    QString genderTendencyLabel(StoryCharacterGenderTendency tendency) const;

    // This and the two delete texts below pass the name on unchanged under the argument "name"; an
    // empty name is not replaced by a placeholder here.
    QString saveSuccess(const QString &name) const;
    QString deleteSuccess(const QString &name) const;
    QString deleteConfirmTitle(const QString &name) const;
    // The stage name goes in as given. StoryCharacterVisuals::powerStageName returns it trimmed
    // and filters out blank ones, so its result suits this call.
    QString powerStageLabel(const QString &stageName) const;
    // Has a separate message for exactly one; 0 uses the general message.
    QString batchGeneratedCount(int count) const;
    // The count is part of the message, so callers need not append it.
    QString pickerSubtitle(StoryCharacterReferenceScope scope, int selectedCount) const;

    // Sheets and widgets.
    QString avatarPickerTitle() const { return _t("storyCharacterAvatarPickerTitle"); }
    // Takes no argument, so the reason for a failure cannot be shown through this text.
    QString avatarFetchFailed() const { return _t("storyCharacterAvatarFetchFailed"); }
    QString avatarPickerEmpty() const { return _t("storyCharacterAvatarPickerEmpty"); }
    QString avatarPickerLoadMore() const { return _t("storyCharacterAvatarPickerLoadMore"); }
    QString cropTitle() const { return _t("storyCharacterCropTitle"); }
    QString cropHint() const { return _t("storyCharacterCropHint"); }
    QString cropConfirm() const { return _t("storyCharacterCropConfirm"); }
    QString cropFailed() const { return _t("storyCharacterCropFailed"); }
    QString cancel() const { return _t("storyCharacterCancel"); }
    QString autofillSheetTitle() const { return _t("storyCharacterAutofillSheetTitle"); }
    QString autofillApply() const { return _t("storyCharacterAutofillApply"); }
    QString reviewListHeading() const { return _t("storyCharacterReviewListHeading"); }
    QString batchCountLabel() const { return _t("storyCharacterBatchCountLabel"); }
    QString roleTierField() const { return _t("storyCharacterRoleTierField"); }
    QString styleField() const { return _t("storyCharacterStyleField"); }
    QString genderTendencyField() const { return _t("storyCharacterGenderTendencyField"); }
    QString generateDrafts() const { return _t("storyCharacterGenerateDrafts"); }
    QString batchEmpty() const { return _t("storyCharacterBatchEmpty"); }
    QString refreshDraft() const { return _t("storyCharacterRefreshDraft"); }
    QString nameField() const { return _t("storyCharacterNameField"); }
    QString summaryField() const { return _t("storyCharacterSummaryField"); }
    QString backstorySection() const { return _t("storyCharacterBackstorySection"); }
    QString tagsField() const { return _t("storyCharacterTagsField"); }
    QString tagFieldHint() const { return _t("storyCharacterTagFieldHint"); }
    // The key of the argument, "tag", has to match the placeholder in the message of each
    // language.
    QString removeTag(const QString &tag) const { return _t("storyCharacterRemoveTag", {{QStringLiteral("tag"), tag}}); }
    // Takes no number, so any limit the note states stands in the message itself and does not
    // follow a change of the limit in code.
    QString tagLimitNote() const { return _t("storyCharacterTagLimitNote"); }
    QString avatarSection() const { return _t("storyCharacterAvatarSection"); }
    QString chooseOnlineAvatar() const { return _t("storyCharacterChooseOnlineAvatar"); }
    QString uploadAvatar() const { return _t("storyCharacterUploadAvatar"); }
    QString randomAvatar() const { return _t("storyCharacterRandomAvatar"); }
    QString uploadAvatarFailed() const { return _t("storyCharacterUploadAvatarFailed"); }
    // The two titles are separate accessors, so the caller chooses by scope, whereas
    // pickerSubtitle makes that choice itself.
    QString pickerTitleCore() const { return _t("storyCharacterPickerTitleCore"); }
    QString pickerTitleFormal() const { return _t("storyCharacterPickerTitleFormal"); }
    QString pickerConfirm() const { return _t("storyCharacterPickerConfirm"); }
    QString pickerEmpty() const { return _t("storyCharacterPickerEmpty"); }
    // Again a pair the caller chooses from: this text for the core scope, pickerEmpty otherwise.
    QString pickerEmptyCore() const { return _t("storyCharacterPickerEmptyCore"); }
    // Unlike pickerSubtitle this takes no count; a caller that shows one has to add it.
    QString mentionCountPrefix() const { return _t("storyCharacterMentionCountPrefix"); }
    QString linkedCharactersEmpty() const { return _t("storyCharacterLinkedCharactersEmpty"); }
    QString quickInsertEmpty() const { return _t("storyCharacterQuickInsertEmpty"); }
    QString editCharacter() const { return _t("storyCharacterEditCharacter"); }
    QString deleteCharacter() const { return _t("storyCharacterDeleteCharacter"); }

    // Pages.
    QString batchAddTitle() const { return _t("storyCharacterBatchAddTitle"); }
    QString batchSaveAll() const { return _t("storyCharacterBatchSaveAll"); }
    QString createCharacter() const { return _t("storyCharacterCreateCharacter"); }
    QString autofill() const { return _t("storyCharacterAutofill"); }
    QString saveCharacter() const { return _t("storyCharacterSaveCharacter"); }
    QString addCharacter() const { return _t("storyCharacterAddCharacter"); }
    QString deleteRefused() const { return _t("storyCharacterDeleteRefused"); }
    // Takes no argument; the character's name reaches the confirmation through deleteConfirmTitle.
    QString deleteConfirmBody() const { return _t("storyCharacterDeleteConfirmBody"); }
    QString deleteConfirmButton() const { return _t("storyCharacterDeleteConfirmButton"); }

    // The catalogue's text of the key.
    static QString _text(const char *key, const QHash<QString, QString> &named = {});

private:
    // Short private name for the accessors above. _text itself is public because
    // StoryCharacterLibraryStrings, which is neither a subclass nor a friend, calls it too.
    static QString _t(const char *key, const QHash<QString, QString> &named = {}) { return _text(key, named); }
};

// The texts of the character library page and the character entry of the work page, read
// as StoryCharacterStrings reads its own.
class StoryCharacterLibraryStrings {
public:
    // Ignores the widget, as the other class does, so null is fine.
    static StoryCharacterLibraryStrings of(const QWidget *context = nullptr);

    // "<title> · <count>" in both languages.
    static QString sectionCount(const QString &title, int count);

    // The keys of this class share the prefix storyCharacterLibrary, which is why the word appears
    // twice here; the lookup needs the key exactly as the tables spell it.
    QString libraryTitle() const { return _t("storyCharacterLibraryLibraryTitle"); }
    QString showListTooltip() const { return _t("storyCharacterLibraryShowListTooltip"); }
    QString showGridTooltip() const { return _t("storyCharacterLibraryShowGridTooltip"); }
    // Short forms, distinct from the tier labels.
    QString sectionLead() const { return _t("storyCharacterLibrarySectionLead"); }
    QString sectionSecondary() const { return _t("storyCharacterLibrarySectionSecondary"); }
    QString sectionSupporting() const { return _t("storyCharacterLibrarySectionSupporting"); }
    QString tipTitle() const { return _t("storyCharacterLibraryTipTitle"); }
    QString tipBody() const { return _t("storyCharacterLibraryTipBody"); }
    QString tipFirstPoint() const { return _t("storyCharacterLibraryTipFirstPoint"); }
    QString tipSecondPoint() const { return _t("storyCharacterLibraryTipSecondPoint"); }
    // The notice is two separate messages; putting them together is left to the caller.
    QString emptyFirstLine() const { return _t("storyCharacterLibraryEmptyFirstLine"); }
    QString emptySecondLine() const { return _t("storyCharacterLibraryEmptySecondLine"); }
    QString entryDescription() const { return _t("storyCharacterLibraryEntryDescription"); }

private:
    // Forwards no named arguments, so a library message with a placeholder would first need this
    // signature widened.
    static QString _t(const char *key) { return StoryCharacterStrings::_text(key); }
};

} // namespace inkvale
