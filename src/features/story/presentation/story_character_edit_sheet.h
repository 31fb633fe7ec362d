#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/presentation/story_character_strings.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

class AppFilePicker;
class CharacterAvatarRepository;
class CharacterTagInputField;
class SharedProgressRing;

struct StoryCharacterEditSheetOptions {
    // Where an uploaded avatar is picked from; without one the upload does nothing.
    std::shared_ptr<AppFilePicker> filePicker;
    // How long a random avatar may take before it counts as none.
    std::chrono::milliseconds randomAvatarLimit{15'000};
};

// The form of one character: avatar, name, tier, gender, summary and tags. The embedding page
// calls submit from its own button; the form never writes the character itself, and the
// avatar it shows is stored only with the next submit.
class StoryCharacterEditSheet : public QWidget {
    Q_OBJECT
public:
    using SubmitCallback = std::function<QCoro::Task<>(StoryCharacterDraft draft)>;

    StoryCharacterEditSheet(std::shared_ptr<const StoryCharacterDraft> draft, StoryCharacterStrings strings,
                            std::shared_ptr<CharacterAvatarRepository> avatars, SubmitCallback onSubmit,
                            StoryCharacterEditSheetOptions options = {}, QWidget *parent = nullptr);

    // A different draft object reloads the form and drops unsaved edits; the same object keeps
    // them.
    void setDraft(std::shared_ptr<const StoryCharacterDraft> draft);

    // Hands the form's draft to the callback and waits for it. A blank name is refused with a
    // message and nothing happens while a submit runs; the callback's failure reaches the caller.
    UiTask<> submit();

    StoryCharacterRoleTier roleTier() const { return _roleTier; }
    const QStringList &tags() const { return _tags; }
    std::optional<StoryCharacterGender> gender() const { return _gender; }
    const std::optional<QString> &avatarUri() const { return _avatarUri; }
    bool isAvatarBusy() const { return _avatarBusy; }
    bool isSubmitting() const { return _submitting; }
    // The name the avatar preview is drawn for.
    QString previewName() const;

    QLineEdit *nameField() const { return _name; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QComboBox *tierField() const { return _tier; }
    CharacterTagInputField *tagField() const { return _tagField; }
    QPushButton *genderChip(StoryCharacterGender gender) const;
    QPushButton *chooseOnlineButton() const { return _chooseOnline; }
    QPushButton *uploadButton() const { return _upload; }
    QPushButton *randomizeButton() const { return _randomize; }
    QPushButton *clearAvatarButton() const { return _clear; }

    UiTask<> _choosePresetAvatar();
    UiTask<> _uploadAvatarImage();
    UiTask<> _randomizeAvatar();
    void _clearAvatar();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _applyDraft();
    QWidget *_buildAvatarSection();
    QWidget *_buildGenderSelector();
    void _setGender(std::optional<StoryCharacterGender> gender);
    void _setTags(const QStringList &tags);
    void _setAvatarUri(std::optional<QString> uri);
    void _setAvatarBusy(bool busy);
    void _refreshPreview();
    void _refreshAvatarButtons();
    std::optional<QString> _genderText() const;

    std::shared_ptr<const StoryCharacterDraft> _draft;
    StoryCharacterStrings _strings;
    std::shared_ptr<CharacterAvatarRepository> _avatars;
    SubmitCallback _onSubmit;
    StoryCharacterEditSheetOptions _options;

    StoryCharacterRoleTier _roleTier = StoryCharacterRoleTier::supporting;
    QStringList _tags;
    std::optional<StoryCharacterGender> _gender;
    std::optional<QString> _avatarUri;
    bool _avatarBusy = false;
    bool _submitting = false;
    bool _focusedOnce = false;

    QWidget *_previewHolder = nullptr;
    QVBoxLayout *_previewLayout = nullptr;
    QPushButton *_chooseOnline = nullptr;
    QPushButton *_upload = nullptr;
    QPushButton *_randomize = nullptr;
    SharedProgressRing *_randomizeSpinner = nullptr;
    QPushButton *_clear = nullptr;
    QLineEdit *_name = nullptr;
    QComboBox *_tier = nullptr;
    QList<QPushButton *> _genderChips;
    QPlainTextEdit *_summary = nullptr;
    CharacterTagInputField *_tagField = nullptr;
};

} // namespace inkvale
