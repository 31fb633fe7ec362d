/*
 * Lets the author set a count, tier, style and gender tendency, makes that many character drafts
 * and shows them as cards until the batch is saved. The drop-downs and buttons write the settings
 * into members, _request copies them for the generator, and avatars are attached in a coroutine
 * before the drafts reach the screen through _rebuildBody. Two numbers keep late results out:
 * _startedGeneration names the batch begun last, _shownGeneration the batch whose drafts are
 * displayed. A full batch checks the first after its wait, a single replacement checks the second.
 * Saving works on copies, so the widget may change while the repository is busy.
 */
#include "features/story/presentation/story_character_batch_generate_editor.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_random_avatar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "data/database/story_blocks_table.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Asked of the theme service at every call. The icon colour callbacks go through here when they
// run, while panel colours are read once, when the panel is built.
const AppColorScheme &batchScheme() { return ThemeService::instance()->theme().scheme; }

// The order here is the order of the entries in the drop-down. Each value also goes in as the
// entry's data, as an int, so the handlers read the choice from that data and not from the
// position.
constexpr StoryCharacterRoleTier offeredTiers[] = {StoryCharacterRoleTier::lead, StoryCharacterRoleTier::secondaryLead,
                                                   StoryCharacterRoleTier::supporting};
constexpr StoryCharacterGenerationStyle offeredStyles[] = {
    StoryCharacterGenerationStyle::xianxia, StoryCharacterGenerationStyle::palace, StoryCharacterGenerationStyle::urban,
    StoryCharacterGenerationStyle::campus, StoryCharacterGenerationStyle::sciFi, StoryCharacterGenerationStyle::fantasy};
constexpr StoryCharacterGenderTendency offeredTendencies[] = {StoryCharacterGenderTendency::balanced,
                                                              StoryCharacterGenderTendency::male,
                                                              StoryCharacterGenderTendency::female};

// Plain text is forced because QLabel otherwise guesses the format and would render a text that
// looks like markup.
QLabel *batchLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A labelled drop-down whose choice is stored through `onChosen`; "no selection" changes nothing.
QComboBox *batchDropDown(const QString &label, QWidget *parent, QVBoxLayout *column) {
    // The box comes back empty. The caller must add the entries, select the current one and
    // connect the handler, in that order. The caption is not tied to the box as a buddy, hence the
    // accessible name.
    column->addWidget(batchLabel(label, parent));
    auto *box = new QComboBox(parent);
    box->setAccessibleName(label);
    column->addWidget(box);
    return box;
}

} // namespace

StoryCharacterProfile storyCharacterDraftPreview(const StoryCharacterDraft &draft) {
    StoryCharacterProfile profile;
    // Built from the name alone, so a draft named Ann gets "draft-Ann" and two drafts of one name
    // share an id. Code that must tell cards apart uses their index in the list instead.
    profile.characterBlockId = QStringLiteral("draft-") + draft.characterName;
    profile.characterName = draft.characterName;
    profile.roleTier = draft.roleTier;
    profile.gender = draft.gender;
    profile.avatarUri = draft.avatarUri;
    profile.aliases = draft.aliases;
    profile.summary = draft.summary.value_or(QString());
    profile.sourceType = draft.sourceType;
    return profile;
}

// The starting count is clamped to 1..12, so 0 becomes 1 and 40 becomes 12. The generator takes
// its random source from _options, which is declared before it and so is already filled. Without a
// given source it draws unseeded.
StoryCharacterBatchGenerateEditor::StoryCharacterBatchGenerateEditor(
    std::shared_ptr<StoryRepository> repository, QString workId, int initialCount, StoryCharacterStrings strings,
    std::shared_ptr<CharacterAvatarRepository> avatars, SavedCallback onSaved,
    StoryCharacterBatchGenerateEditorOptions options, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _strings(strings),
      _avatars(std::move(avatars)), _onSaved(std::move(onSaved)), _options(std::move(options)),
      _generator(_options.random ? _options.random : StoryCharacterRandomSource::unseeded()),
      _count(std::clamp(initialCount, minCount, maxCount)) {
    setObjectName(QStringLiteral("story-character-batch-editor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(_buildControls());

    auto *headingRow = new QHBoxLayout;
    auto *review = batchLabel(_strings.reviewListHeading(), this);
    QFont bold = review->font();
    bold.setBold(true);
    review->setFont(bold);
    headingRow->addWidget(review);
    headingRow->addStretch(1);
    _heading = batchLabel(QString(), this);
    _heading->setObjectName(QStringLiteral("story-character-batch-count-heading"));
    headingRow->addWidget(_heading);
    column->addLayout(headingRow);

    _bodyLayout = new QVBoxLayout;
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodyLayout);
    column->addStretch(1);
    // These two calls come last because they write to widgets made above: _setCount needs the
    // count label and its buttons, and _refreshDrafts rebuilds the body, which needs the heading
    // and _bodyLayout. The first batch therefore starts as soon as the editor is constructed.
    _setCount(_count);
    _refreshDrafts();
}

QWidget *StoryCharacterBatchGenerateEditor::_buildControls() {
    const AppColorScheme &colors = batchScheme();
    auto *panel = new SharedRoundedBox(this);
    panel->setObjectName(QStringLiteral("story-character-batch-controls"));
    panel->setLook(colors.surfaceContainerLowest, colors.outlineVariant, 20);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(batchLabel(_strings.batchCountLabel(), panel));
    countRow->addStretch(1);
    _minus = new QPushButton(QStringLiteral("−"), panel);
    _minus->setObjectName(QStringLiteral("story-character-batch-minus"));
    _plus = new QPushButton(QStringLiteral("+"), panel);
    _plus->setObjectName(QStringLiteral("story-character-batch-plus"));
    for (QPushButton *button : {_minus, _plus}) {
        button->setProperty("appButton", QStringLiteral("outlined"));
        button->setFixedWidth(44);
    }
    // A bare sign tells a screen reader little, so the label of the count is put in front of it.
    _minus->setAccessibleName(_strings.batchCountLabel() + QStringLiteral(" −"));
    _plus->setAccessibleName(_strings.batchCountLabel() + QStringLiteral(" +"));
    _countLabel = batchLabel(QString(), panel);
    _countLabel->setObjectName(QStringLiteral("story-character-batch-count"));
    _countLabel->setAlignment(Qt::AlignCenter);
    _countLabel->setMinimumWidth(32);
    countRow->addWidget(_minus);
    countRow->addWidget(_countLabel);
    countRow->addWidget(_plus);
    column->addLayout(countRow);
    // The handler repeats the limit that also disables the button: at 1 the test 1 >= 2 fails and
    // the count stays. The plus button mirrors this at 12, where 12 <= 11 fails.
    connect(_minus, &QPushButton::clicked, this, [this] {
        if (_count >= minCount + 1) _setCount(_count - 1);
    });
    connect(_plus, &QPushButton::clicked, this, [this] {
        if (_count <= maxCount - 1) _setCount(_count + 1);
    });

    _tier = batchDropDown(_strings.roleTierField(), panel, column);
    _tier->setObjectName(QStringLiteral("story-character-batch-tier"));
    // Entries are added and the current one selected before the handler is connected. QComboBox
    // selects its first entry by itself when it is filled, so an earlier connection would
    // overwrite the default tier, supporting, with lead.
    for (const StoryCharacterRoleTier tier : offeredTiers) _tier->addItem(_strings.tierLabel(tier), int(tier));
    _tier->setCurrentIndex(_tier->findData(int(_roleTier)));
    connect(_tier, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _roleTier = StoryCharacterRoleTier(_tier->itemData(index).toInt());
    });

    _styleBox = batchDropDown(_strings.styleField(), panel, column);
    _styleBox->setObjectName(QStringLiteral("story-character-batch-style"));
    for (const StoryCharacterGenerationStyle style : offeredStyles) _styleBox->addItem(_strings.styleLabel(style), int(style));
    _styleBox->setCurrentIndex(_styleBox->findData(int(_style)));
    connect(_styleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that no entry is selected and leaves the stored style alone. A new
        // choice does not touch the drafts on screen; the next batch or single replacement picks
        // it up.
        if (index >= 0) _style = StoryCharacterGenerationStyle(_styleBox->itemData(index).toInt());
    });

    _tendencyBox = batchDropDown(_strings.genderTendencyField(), panel, column);
    _tendencyBox->setObjectName(QStringLiteral("story-character-batch-tendency"));
    for (const StoryCharacterGenderTendency tendency : offeredTendencies) {
        _tendencyBox->addItem(_strings.genderTendencyLabel(tendency), int(tendency));
    }
    _tendencyBox->setCurrentIndex(_tendencyBox->findData(int(_tendency)));
    connect(_tendencyBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _tendency = StoryCharacterGenderTendency(_tendencyBox->itemData(index).toInt());
    });

    auto *generateRow = new QHBoxLayout;
    generateRow->addStretch(1);
    _generate = new QPushButton(_strings.generateDrafts(), panel);
    _generate->setObjectName(QStringLiteral("story-character-batch-generate"));
    _generate->setAccessibleName(_strings.generateDrafts());
    _generate->setProperty("appButton", QStringLiteral("filled"));
    // The colour is passed as a callback and not as a value, so the icon code can ask for the
    // theme's current one.
    sharedBindLineIcon(_generate, QStringLiteral("restart"), [] { return batchScheme().onPrimary; }, 18);
    connect(_generate, &QPushButton::clicked, this, [this] { _refreshDrafts(); });
    generateRow->addWidget(_generate);
    column->addSpacing(4);
    column->addLayout(generateRow);
    return panel;
}

// Keeps the number, its label and the two buttons in step, so changes to the count after
// construction should go through here. At 12 plus is disabled and minus enabled, at 1 the reverse.
// The drafts on screen keep their old number until a new batch is made.
void StoryCharacterBatchGenerateEditor::_setCount(int count) {
    _count = std::clamp(count, minCount, maxCount);
    _countLabel->setText(QString::number(_count));
    _minus->setEnabled(_count >= minCount + 1);
    _plus->setEnabled(_count <= maxCount - 1);
}

// The count is a parameter because a replacement asks for 1 draft whatever _count says, while the
// other settings are shared by both uses.
StoryCharacterGenerationRequest StoryCharacterBatchGenerateEditor::_request(int count) const {
    StoryCharacterGenerationRequest request;
    request.count = count;
    request.roleTier = _roleTier;
    request.style = _style;
    request.genderTendency = _tendency;
    return request;
}

// The number is taken before the task starts, which makes a batch still waiting for avatars
// outdated at once. _generating must be set before the rebuild, since that flag selects the
// progress ring. The old drafts stay in _drafts meanwhile, so the heading goes on showing their
// number.
void StoryCharacterBatchGenerateEditor::_refreshDrafts() {
    const quint64 generation = _startedGeneration.next();
    _generating = true;
    _rebuildBody();
    detachTask(this, _generateDrafts(generation), QStringLiteral("[story] batch drafts"));
}

UiTask<> StoryCharacterBatchGenerateEditor::_generateDrafts(quint64 generation) {
    // One copy of the settings serves the whole batch, and its drafts are all generated before the
    // first wait. Changing a drop-down while the avatars load cannot mix two settings in one
    // batch.
    const StoryCharacterGenerationRequest request = _request(_count);
    QList<StoryCharacterDraft> drafts;
    drafts.reserve(request.count);
    for (int i = 0; i < request.count; ++i) drafts.append(_generator.generateSingleDraft(request));
    drafts = co_await attachRandomAvatars(std::move(drafts), _avatars, _options.randomAvatarLimit);
    // A batch started later decides what is shown, however late this one finishes.
    if (!_startedGeneration.isCurrent(generation)) co_return;
    // List and number change together. The new number also turns away single replacements that
    // were requested for the previous list.
    _drafts = std::move(drafts);
    _shownGeneration = generation;
    _generating = false;
    _rebuildBody();
}

void StoryCharacterBatchGenerateEditor::_refreshSingleDraft(int index) {
    // The number of the list on screen is taken at the press, so the task can later tell whether
    // its index still refers to that list.
    detachTask(this, _replaceDraft(_shownGeneration, index), QStringLiteral("[story] batch draft"));
}

UiTask<> StoryCharacterBatchGenerateEditor::_replaceDraft(quint64 shownGeneration, int index) {
    // Uses the settings of this moment, which may differ from those the rest of the batch was made
    // with.
    QList<StoryCharacterDraft> one{_generator.generateSingleDraft(_request(1))};
    one = co_await attachRandomAvatars(std::move(one), _avatars, _options.randomAvatarLimit);
    // Suppose batch 3 is shown and its third card is refreshed: if batch 4 arrives first, 3 != 4
    // and the draft is dropped. A batch merely started does not cancel it, because
    // _shownGeneration moves when drafts are displayed. Two replacements in the same list both
    // land, and for one card the later to finish wins. The range test covers callers that pass an
    // index outside the list.
    if (shownGeneration != _shownGeneration || index < 0 || index >= _drafts.size()) co_return;
    QList<StoryCharacterDraft> next = _drafts;
    next[index] = one.first();
    _drafts = std::move(next);
    _rebuildBody();
}

// Replaces the whole body with one of three views: the ring while a batch is being made, a note
// when there are no drafts, otherwise the cards. The ring is tested first, so it wins even when
// older drafts exist.
void StoryCharacterBatchGenerateEditor::_rebuildBody() {
    _heading->setText(_strings.batchGeneratedCount(int(_drafts.size())));
    if (_body) {
        // deleteLater keeps the old body alive until the event loop runs again. It is taken out of
        // the layout and hidden first, so it does not appear beside its successor.
        _bodyLayout->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    // These pointers lead into the body just discarded. They are refilled in the card view and
    // stay empty in the other two.
    _cards.clear();
    _refreshButtons.clear();
    const AppColorScheme &colors = batchScheme();
    if (_generating) {
        _body = new QWidget(this);
        _body->setObjectName(QStringLiteral("story-character-batch-progress"));
        auto *centre = new QVBoxLayout(_body);
        centre->setContentsMargins(0, 24, 0, 24);
        centre->addWidget(new SharedProgressRing(28, colors.primary, _body), 0, Qt::AlignCenter);
    } else if (_drafts.isEmpty()) {
        auto *box = new SharedRoundedBox(this);
        box->setObjectName(QStringLiteral("story-character-batch-empty"));
        box->setLook(colors.surfaceContainerLow, colors.outlineVariant, 18);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(20, 28, 20, 28);
        auto *text = batchLabel(_strings.batchEmpty(), box);
        text->setAlignment(Qt::AlignCenter);
        inside->addWidget(text);
        _body = box;
    } else {
        auto *box = new SharedRoundedBox(this);
        box->setObjectName(QStringLiteral("story-character-batch-cards"));
        box->setLook(colors.surface, colors.outlineVariant, 22);
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(4, 4, 4, 4);
        rows->setSpacing(0);
        for (int i = 0; i < _drafts.size(); ++i) {
            auto *refresh = new QToolButton;
            refresh->setObjectName(QStringLiteral("story-character-batch-refresh"));
            refresh->setToolTip(_strings.refreshDraft());
            refresh->setAccessibleName(_strings.refreshDraft());
            refresh->setAutoRaise(true);
            sharedBindLineIcon(refresh, QStringLiteral("restart"), [] { return batchScheme().primary; }, 20);
            // The index is captured by value and stays right because every change of the list
            // rebuilds the buttons.
            connect(refresh, &QToolButton::clicked, this, [this, i] { _refreshSingleDraft(i); });
            // The fourth argument is true for all cards but the last: with 3 drafts, i = 0 and 1
            // give true and i = 2 gives false.
            auto *card = new CharacterDetailedListItem(storyCharacterDraftPreview(_drafts.at(i)), refresh, {},
                                                       i + 1 < _drafts.size(), 48, box);
            rows->addWidget(card);
            _cards << card;
            _refreshButtons << refresh;
        }
        _body = box;
    }
    _bodyLayout->addWidget(_body);
}

UiTask<> StoryCharacterBatchGenerateEditor::confirmSave() {
    if (_drafts.isEmpty() || _saving) co_return;
    // Repository, callback and drafts are copied before the wait, so a batch arriving during the
    // save changes neither what is stored nor the number reported.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const SavedCallback callback = _onSaved;
    const QList<StoryCharacterDraft> drafts = _drafts;
    _saving = true;
    try {
        co_await repository->batchSaveCharacters(drafts, _workId);
        if (callback) co_await callback(StoryCharacterBatchGenerateResult{int(drafts.size())});
    } catch (...) {
        // The flag is cleared before the exception goes on, otherwise later saves would return at
        // the first test. This path also serves a callback that throws, and by then the repository
        // call has already finished.
        _saving = false;
        throw;
    }
    _saving = false;
}

} // namespace inkvale
