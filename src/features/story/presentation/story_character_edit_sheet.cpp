/*
 * Edits one character draft in a form and hands the result to a callback. _applyDraft spreads a
 * draft over the widgets and members, the handlers keep the members current, and submit lays those
 * values over a copy of the draft. The avatar has its own path: picking online, uploading and
 * randomizing are coroutines that end in _setAvatarUri, which redraws the preview. They share
 * _avatarBusy, which disables the avatar buttons and turns away a second action while a result is
 * awaited. _draft is never null and is not modified, only exchanged by setDraft.
 */
#include "features/story/presentation/story_character_edit_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/cover/data/cover_image_picker.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/presentation/character_tag_input_field.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_avatar_sheets.h"
#include "features/story/presentation/story_character_random_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "l10n/localization_runtime.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Looked up anew at each call, so the colour callback given to the avatar buttons does not hold on
// to the scheme from build time.
const AppColorScheme &formScheme() { return ThemeService::instance()->theme().scheme; }

// The tiers the form offers, in display order. _applyDraft turns a tier that isFormalRole rejects
// into supporting, which is in this list and can therefore be selected.
constexpr StoryCharacterRoleTier formTiers[] = {StoryCharacterRoleTier::lead, StoryCharacterRoleTier::secondaryLead,
                                                StoryCharacterRoleTier::supporting};
// The order must match the numeric values of the enum: _setGender and genderChip use int(gender)
// as the index of the chip. Reordering this list alone would check the wrong chip.
constexpr StoryCharacterGender formGenders[] = {StoryCharacterGender::male, StoryCharacterGender::female,
                                            StoryCharacterGender::other};

QLabel *formCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Without this QLabel would detect markup in the text and interpret it.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// A null draft is replaced by an empty one, so the form can start blank and later code may
// dereference _draft without a test.
StoryCharacterEditSheet::StoryCharacterEditSheet(std::shared_ptr<const StoryCharacterDraft> draft,
                                                 StoryCharacterStrings strings,
                                                 std::shared_ptr<CharacterAvatarRepository> avatars,
                                                 SubmitCallback onSubmit, StoryCharacterEditSheetOptions options,
                                                 QWidget *parent)
    : QWidget(parent), _draft(draft ? std::move(draft) : std::make_shared<const StoryCharacterDraft>()),
      _strings(strings), _avatars(std::move(avatars)), _onSubmit(std::move(onSubmit)), _options(std::move(options)) {
    setObjectName(QStringLiteral("story-character-edit-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(_buildAvatarSection());

    column->addWidget(formCaption(_strings.nameField(), this));
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("story-character-name"));
    _name->setAccessibleName(_strings.nameField());
    column->addWidget(_name);

    column->addWidget(formCaption(_strings.roleTierField(), this));
    _tier = new QComboBox(this);
    _tier->setObjectName(QStringLiteral("story-character-tier"));
    _tier->setAccessibleName(_strings.roleTierField());
    for (const StoryCharacterRoleTier tier : formTiers) _tier->addItem(_strings.tierLabel(tier), int(tier));
    column->addWidget(_tier);

    column->addWidget(_buildGenderSelector());

    column->addWidget(formCaption(_strings.summaryField(), this));
    _summary = new QPlainTextEdit(this);
    _summary->setObjectName(QStringLiteral("story-character-summary"));
    _summary->setAccessibleName(_strings.summaryField());
    // Tab moves on to the next field instead of inserting a tab character, so the form can be
    // walked through by keyboard.
    _summary->setTabChangesFocus(true);
    const int line = QFontMetrics(_summary->font()).lineSpacing();
    // Room for two lines of text plus 18 pixels: with a line spacing of 17 that is 2 * 17 + 18 =
    // 52. The font is measured once, here.
    _summary->setFixedHeight(2 * line + 18);
    column->addWidget(_summary);

    // The field reports an edit through the callback, and _setTags stores the list and sets it on
    // the field again. _tags is the copy that submit reads.
    _tagField = new CharacterTagInputField({}, [this](const QStringList &tags) { _setTags(tags); },
                                           _strings.tagsField(), _strings.tagFieldHint(), _strings.tagLimitNote(), this,
                                           _strings);
    column->addWidget(_tagField);
    // The column's spacing is 12, so this spacer is 20 - 12 = 8 pixels high and adds to that
    // spacing.
    column->addSpacing(20 - column->spacing());

    connect(_name, &QLineEdit::textChanged, this, [this] { _refreshPreview(); });
    // The tier is stored without refreshing the preview, because the preview does not depend on
    // it.
    connect(_tier, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _roleTier = StoryCharacterRoleTier(_tier->itemData(index).toInt());
    });

    // Comes last since it writes to nearly all the widgets built above, and its text change
    // already runs the preview handler.
    _applyDraft();
}

QWidget *StoryCharacterEditSheet::_buildAvatarSection() {
    const AppColorScheme &colors = formScheme();
    auto *panel = new SharedRoundedBox(this);
    panel->setObjectName(QStringLiteral("story-character-avatar-section"));
    panel->setLook(colors.surfaceContainerLow, colors.outlineVariant, 20);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *title = formCaption(_strings.avatarSection(), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    _previewHolder = new QWidget(panel);
    _previewHolder->setObjectName(QStringLiteral("story-character-avatar-preview"));
    _previewHolder->setMinimumHeight(148);
    _previewLayout = new QVBoxLayout(_previewHolder);
    _previewLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_previewHolder, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    // Creates the four avatar buttons alike and appends each to the button column, so the order of
    // the calls below is the order on screen. It captures locals by reference and is used only
    // within this method.
    const auto makeButton = [&](const QString &text, const QString &name, const QString &icon) {
        auto *button = new QPushButton(text, panel);
        button->setObjectName(name);
        button->setAccessibleName(text);
        button->setProperty("appButton", QStringLiteral("outlined"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        sharedBindLineIcon(button, icon, [] { return formScheme().primary; }, 18);
        buttons->addWidget(button);
        return button;
    };
    _chooseOnline = makeButton(_strings.chooseOnlineAvatar(), QStringLiteral("story-character-avatar-online"),
                               QStringLiteral("image"));
    _upload = makeButton(_strings.uploadAvatar(), QStringLiteral("story-character-avatar-upload"),
                         QStringLiteral("upload"));
    _randomize = makeButton(_strings.randomAvatar(), QStringLiteral("story-character-avatar-random"),
                            QStringLiteral("restart"));
    // The ring is a child of the random button but in no layout, hence the fixed position. It
    // turns during an upload or while a picked online avatar is being resolved too, as its
    // visibility follows _avatarBusy.
    _randomizeSpinner = new SharedProgressRing(16, colors.primary, _randomize);
    _randomizeSpinner->setObjectName(QStringLiteral("story-character-avatar-spinner"));
    _randomizeSpinner->move(14, 12);
    _randomizeSpinner->hide();
    const QString clearText = appText(MessageKeys::storyCharacterClearAvatar);
    _clear = makeButton(clearText, QStringLiteral("story-character-avatar-clear"), QStringLiteral("hideImage"));
    buttons->addStretch(1);
    row->addLayout(buttons, 1);
    column->addLayout(row);

    // A click handler cannot wait, so the coroutine is started detached, with a label naming the
    // action. The upload and random buttons do the same.
    connect(_chooseOnline, &QPushButton::clicked, this,
            [this] { detachTask(this, _choosePresetAvatar(), QStringLiteral("[story] choose avatar")); });
    connect(_upload, &QPushButton::clicked, this,
            [this] { detachTask(this, _uploadAvatarImage(), QStringLiteral("[story] upload avatar")); });
    connect(_randomize, &QPushButton::clicked, this,
            [this] { detachTask(this, _randomizeAvatar(), QStringLiteral("[story] random avatar")); });
    connect(_clear, &QPushButton::clicked, this, [this] { _clearAvatar(); });
    return panel;
}

QWidget *StoryCharacterEditSheet::_buildGenderSelector() {
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("story-character-gender"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(formCaption(_strings.genderFieldLabel(), holder));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const StoryCharacterGender gender : formGenders) {
        auto *chip = new QPushButton(_strings.genderLabel(gender), holder);
        chip->setObjectName(QStringLiteral("story-character-gender-") + genderText(gender));
        chip->setAccessibleName(_strings.genderLabel(gender));
        chip->setCheckable(true);
        chip->setProperty("appButton", QStringLiteral("outlined"));
        // Deselecting the selected chip leaves no gender, which a plain exclusive group forbids.
        connect(chip, &QPushButton::clicked, this, [this, gender](bool checked) {
            _setGender(checked ? std::optional(gender) : std::nullopt);
        });
        // Appended in the order of formGenders, which makes the position in the list the number of
        // the gender.
        _genderChips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    column->addLayout(row);
    return holder;
}

QPushButton *StoryCharacterEditSheet::genderChip(StoryCharacterGender gender) const {
    // value() gives a null pointer for a number outside the list, where operator[] would be
    // invalid.
    return _genderChips.value(int(gender));
}

void StoryCharacterEditSheet::setDraft(std::shared_ptr<const StoryCharacterDraft> draft) {
    // Draft objects are compared by pointer. Passing the one already loaded keeps what the user
    // has typed, while a different object with equal contents reloads the form and discards it.
    if (!draft || draft == _draft) return;
    _draft = std::move(draft);
    _applyDraft();
}

// Overwrites all edited values with those of _draft. Setting the name may already redraw the
// preview through textChanged, at that point with the previous avatar. The refresh at the end is
// still needed: it shows the new avatar, also when the name is unchanged and no signal is sent.
void StoryCharacterEditSheet::_applyDraft() {
    const StoryCharacterDraft &draft = *_draft;
    _name->setText(draft.characterName);
    _summary->setPlainText(draft.summary.value_or(QString()));
    _avatarUri = draft.avatarUri;
    _setTags(normalizeStoryCharacterTags(draft.tags));
    _setGender(storyCharacterGenderFromValue(draft.gender));
    // The fallback is not just for display: submit stores _roleTier, so such a draft comes back as
    // supporting. The member is set before the box, whose handler then writes the same value
    // again.
    _roleTier = isFormalRole(draft.roleTier) ? draft.roleTier : StoryCharacterRoleTier::supporting;
    _tier->setCurrentIndex(_tier->findData(int(_roleTier)));
    _refreshPreview();
}

void StoryCharacterEditSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Focus goes to the name the first time the form appears. Later show events, such as after
    // being hidden, leave the focus where it was.
    if (!_focusedOnce) {
        _focusedOnce = true;
        _name->setFocus(Qt::OtherFocusReason);
    }
}

void StoryCharacterEditSheet::_setGender(std::optional<StoryCharacterGender> gender) {
    _gender = gender;
    // At most one chip ends up checked, and none without a gender. setChecked does not emit
    // clicked, so this loop cannot call back into _setGender through the chips.
    for (int i = 0; i < _genderChips.size(); ++i) _genderChips[i]->setChecked(gender && int(*gender) == i);
}

void StoryCharacterEditSheet::_setTags(const QStringList &tags) {
    _tags = tags;
    _tagField->setTags(tags);
}

// The preview has to be redrawn with the address, and that also updates the clear button, which
// depends on whether there is one.
void StoryCharacterEditSheet::_setAvatarUri(std::optional<QString> uri) {
    _avatarUri = std::move(uri);
    _refreshPreview();
}

void StoryCharacterEditSheet::_setAvatarBusy(bool busy) {
    _avatarBusy = busy;
    _refreshAvatarButtons();
}

QString StoryCharacterEditSheet::previewName() const {
    const QString name = TextRules::trim(_name->text());
    // With an empty or blank name the caption of the name field stands in, so the avatar is not
    // given an empty name. The name is trimmed as in submit.
    return name.isEmpty() ? _strings.nameField() : name;
}

void StoryCharacterEditSheet::_refreshPreview() {
    // takeAt hands the layout item to the caller, and deleting the item does not delete its
    // widget. Both therefore have to be released here.
    while (QLayoutItem *item = _previewLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once: a paint before the deferred delete must not show it.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // A throwaway profile carries the name and address to the avatar widget, which is built anew
    // on every change, keystrokes in the name included. The tier is fixed, whatever the box says.
    StoryCharacterProfile profile;
    profile.characterBlockId = QStringLiteral("avatar-preview");
    profile.characterName = previewName();
    profile.roleTier = StoryCharacterRoleTier::supporting;
    profile.sourceType = QStringLiteral("manual");
    profile.avatarUri = _avatarUri;
    auto *avatar = new StoryCharacterAvatar(profile, 132, {}, 28, _previewHolder);
    avatar->setObjectName(QStringLiteral("story-character-avatar-view"));
    // The picture shows the typed name: named as what it is, a screen reader tells it from the field.
    avatar->setAccessibleName(appText(MessageKeys::storyCharacterAvatarPicture));
    _previewLayout->addWidget(avatar, 0, Qt::AlignCenter);
    _refreshAvatarButtons();
}

void StoryCharacterEditSheet::_refreshAvatarButtons() {
    // Picking, uploading and randomizing need the repository, clearing does not. Without a
    // repository but with an avatar set, the clear button is the one left enabled.
    const bool canUse = _avatars && !_avatarBusy;
    _chooseOnline->setEnabled(canUse);
    _upload->setEnabled(canUse);
    _randomize->setEnabled(canUse);
    _randomizeSpinner->setVisible(_avatarBusy);
    _clear->setEnabled(!_avatarBusy && _avatarUri.has_value());
}

std::optional<QString> StoryCharacterEditSheet::_genderText() const {
    return _gender ? std::optional(genderText(*_gender)) : std::nullopt;
}

void StoryCharacterEditSheet::_clearAvatar() {
    // A running action would set its own address when it finishes and undo the clearing.
    if (_avatarBusy) return;
    _setAvatarUri(std::nullopt);
}

UiTask<> StoryCharacterEditSheet::_randomizeAvatar() {
    if (_avatarBusy || !_avatars) co_return;
    // Set before the wait, so a second press is turned away by the test above.
    _setAvatarBusy(true);
    const std::optional<QString> uri =
        co_await pickRandomAvatarUriSafely(_avatars, _genderText(), _options.randomAvatarLimit);
    // Without a result the present avatar stays and a message is shown. Both branches continue to
    // the release of the busy flag.
    if (uri) {
        _setAvatarUri(uri);
    } else {
        AppSnackBar::show(this, _strings.avatarFetchFailed());
    }
    _setAvatarBusy(false);
}

UiTask<> StoryCharacterEditSheet::_uploadAvatarImage() {
    if (_avatarBusy || !_avatars || !_options.filePicker) co_return;
    // Holds the repository for the length of the coroutine, across the file choice, the crop sheet
    // and the upload.
    const std::shared_ptr<CharacterAvatarRepository> avatars = _avatars;
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(_options.filePicker);
    if (!picked) co_return;
    // The cut is square: a ratio of 1.0 with an output of 200 by 200 pixels. Dismissing the sheet
    // ends the action without a message, as does leaving the file choice empty.
    const std::optional<QByteArray> cropped =
        co_await StoryCharacterAvatarCropSheet::show(this, picked->bytes, 1.0, QSize(200, 200));
    // The busy flag is not held while the user picks and crops, so another avatar action may have
    // begun meanwhile. In that case this one gives way.
    if (!cropped || _avatarBusy) co_return;
    _setAvatarBusy(true);
    std::optional<QString> path;
    // An exception leaves path empty and is reported by the message below. Swallowing it here also
    // makes sure that the busy flag is released.
    try {
        path = co_await avatars->uploadAvatarImage(*cropped, picked->name);
    } catch (...) {
    }
    if (path) {
        _setAvatarUri(path);
    } else {
        AppSnackBar::show(this, _strings.uploadAvatarFailed());
    }
    _setAvatarBusy(false);
}

UiTask<> StoryCharacterEditSheet::_choosePresetAvatar() {
    if (_avatarBusy || !_avatars) co_return;
    const std::shared_ptr<CharacterAvatarRepository> avatars = _avatars;
    // The present address and gender go along so the picker can mark the current picture and open
    // on a suitable category.
    const std::optional<QString> chosen =
        co_await StoryCharacterAvatarPickerSheet::show(avatars, this, _avatarUri, _genderText());
    if (!chosen || _avatarBusy) co_return;
    _setAvatarBusy(true);
    std::optional<QString> local;
    // The chosen address is turned into a local one before it is stored. If that throws, the
    // avatar stays as it was, with no message.
    try {
        local = co_await avatars->resolveLocalAvatarUri(*chosen);
    } catch (...) {
    }
    if (local) _setAvatarUri(local);
    _setAvatarBusy(false);
}

UiTask<> StoryCharacterEditSheet::submit() {
    if (_submitting) co_return;
    const QString name = TextRules::trim(_name->text());
    if (name.isEmpty()) {
        // Refused aloud: a press that stores nothing must never look like one that did.
        AppSnackBar::show(this, appText(MessageKeys::storyCharacterNameRequired));
        _name->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Starting from a copy of the loaded draft keeps the parts this form does not edit, such as
    // the aliases. _draft itself stays as loaded.
    StoryCharacterDraft draft = *_draft;
    draft.characterName = name;
    draft.roleTier = _roleTier;
    draft.gender = _genderText();
    draft.avatarUri = _avatarUri;
    draft.tags = _tags;
    // An emptied field is stored as an empty text, not as a missing summary, even if the loaded
    // draft had none.
    draft.summary = TextRules::trim(_summary->toPlainText());
    // A copy: the callback may replace or remove this form while it runs.
    const SubmitCallback callback = _onSubmit;
    _submitting = true;
    try {
        if (callback) co_await callback(std::move(draft));
    } catch (...) {
        // Cleared before the exception travels on, so the form can be submitted again after a
        // failure. Until then a second submit returns at the first line.
        _submitting = false;
        throw;
    }
    _submitting = false;
}

} // namespace inkvale
