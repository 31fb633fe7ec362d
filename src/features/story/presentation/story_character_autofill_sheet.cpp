/*
 * Lets the user draw one generated character at a time in a sheet, look at it and hand it to the
 * character form. StoryCharacterAutofillSheet::show opens the sheet, and its builder puts a
 * StoryCharacterAutofillContent in a scroll area. The content copies the three drop-down choices
 * into members, and _refreshDraft starts a _buildDraft task from them, with _rebuildPreview
 * switching between a progress ring and the draft. Applying writes the draft into a slot shared
 * with show, closes the sheet with true and then calls onApply. The slot has to be filled before
 * the sheet closes, because show reads it once it sees true.
 */
#include "features/story/presentation/story_character_autofill_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_batch_generate_editor.h"
#include "features/story/presentation/story_character_random_avatar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Looks the scheme up at each call and stores nothing, so the icon colour callbacks below get the
// scheme that is current when they run.
const AppColorScheme &autofillScheme() { return ThemeService::instance()->theme().scheme; }

// Plain text format keeps Qt from guessing at rich text, so a label containing angle brackets
// shows them as they are.
QLabel *autofillLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Members are initialised in the order the class declares them, so _options must stay declared
// before _generator: the generator picks its random source from _options, since the options
// parameter has been moved from by then. Without a given source it uses an unseeded one.
StoryCharacterAutofillContent::StoryCharacterAutofillContent(AppSheetFrame *frame,
                                                             std::shared_ptr<CharacterAvatarRepository> avatars,
                                                             StoryCharacterAutofillOptions options,
                                                             std::shared_ptr<std::optional<StoryCharacterDraft>> applied,
                                                             QWidget *parent)
    : QWidget(parent), _frame(frame), _avatars(std::move(avatars)), _options(std::move(options)),
      _applied(std::move(applied)), _strings(StoryCharacterStrings::of(this)),
      _generator(_options.random ? _options.random : StoryCharacterRandomSource::unseeded()) {
    setObjectName(QStringLiteral("story-character-autofill"));
    const AppColorScheme &colors = autofillScheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 0, 16, 16);
    outer->setSpacing(12);

    auto *panel = new SharedRoundedBox(this);
    panel->setObjectName(QStringLiteral("story-character-autofill-controls"));
    panel->setLook(colors.surfaceContainerLowest, colors.outlineVariant, 20);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Puts a label in row 0 and its box in row 1 of the same column. The generate button later
    // takes row 2 across all three columns.
    const auto addDropDown = [&](int column, const QString &label) {
        grid->addWidget(autofillLabel(label, panel), 0, column);
        auto *box = new QComboBox(panel);
        box->setAccessibleName(label);
        grid->addWidget(box, 1, column);
        return box;
    };
    _tier = addDropDown(0, _strings.roleTierField());
    for (const StoryCharacterRoleTier tier : {StoryCharacterRoleTier::lead, StoryCharacterRoleTier::secondaryLead,
                                              StoryCharacterRoleTier::supporting}) {
        // The enum travels as an int in the item data and is cast back when the selection changes,
        // so the order of the items carries no meaning.
        _tier->addItem(_strings.tierLabel(tier), int(tier));
    }
    // Selects the member's default by value: supporting is added third, so findData returns 2.
    // This happens before the signals are connected, so setting up the boxes does not run the
    // slots.
    _tier->setCurrentIndex(_tier->findData(int(_roleTier)));
    _styleBox = addDropDown(1, _strings.styleField());
    for (const StoryCharacterGenerationStyle style :
         {StoryCharacterGenerationStyle::xianxia, StoryCharacterGenerationStyle::palace,
          StoryCharacterGenerationStyle::urban, StoryCharacterGenerationStyle::campus,
          StoryCharacterGenerationStyle::sciFi, StoryCharacterGenerationStyle::fantasy}) {
        _styleBox->addItem(_strings.styleLabel(style), int(style));
    }
    _styleBox->setCurrentIndex(_styleBox->findData(int(_style)));
    _tendencyBox = addDropDown(2, _strings.genderTendencyField());
    for (const StoryCharacterGenderTendency tendency : {StoryCharacterGenderTendency::balanced,
                                                        StoryCharacterGenderTendency::male,
                                                        StoryCharacterGenderTendency::female}) {
        _tendencyBox->addItem(_strings.genderTendencyLabel(tendency), int(tendency));
    }
    _tendencyBox->setCurrentIndex(_tendencyBox->findData(int(_tendency)));
    _tier->setObjectName(QStringLiteral("story-character-autofill-tier"));
    _styleBox->setObjectName(QStringLiteral("story-character-autofill-style"));
    _tendencyBox->setObjectName(QStringLiteral("story-character-autofill-tendency"));
    // A combo box reports index -1 when it has no selection, which must not be cast to an enum.
    // The three slots only record the choice; the draft on show stays until the next press of the
    // generate button.
    connect(_tier, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _roleTier = StoryCharacterRoleTier(_tier->itemData(index).toInt());
    });
    connect(_styleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _style = StoryCharacterGenerationStyle(_styleBox->itemData(index).toInt());
    });
    connect(_tendencyBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) _tendency = StoryCharacterGenderTendency(_tendencyBox->itemData(index).toInt());
    });
    _generate = new QPushButton(_strings.generateDrafts(), panel);
    _generate->setObjectName(QStringLiteral("story-character-autofill-generate"));
    _generate->setAccessibleName(_strings.generateDrafts());
    _generate->setProperty("appButton", QStringLiteral("filled"));
    sharedBindLineIcon(_generate, QStringLiteral("restart"), [] { return autofillScheme().onPrimary; }, 18);
    connect(_generate, &QPushButton::clicked, this, [this] { _refreshDraft(); });
    grid->addWidget(_generate, 2, 0, 1, 3, Qt::AlignRight);
    outer->addWidget(panel);

    auto *heading = autofillLabel(_strings.reviewListHeading(), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    outer->addWidget(heading);

    // The preview has a layout of its own, so a replaced body comes back between the heading and
    // the buttons instead of at the end of the outer layout.
    _previewLayout = new QVBoxLayout;
    _previewLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(_previewLayout);
    outer->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _cancel = new QPushButton(_strings.cancel(), this);
    _cancel->setObjectName(QStringLiteral("story-character-autofill-cancel"));
    _cancel->setAccessibleName(_strings.cancel());
    _cancel->setFlat(true);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame) _frame->pop();
    });
    _apply = new QPushButton(_strings.autofillApply(), this);
    _apply->setObjectName(QStringLiteral("story-character-autofill-apply"));
    _apply->setAccessibleName(_strings.autofillApply());
    _apply->setProperty("appButton", QStringLiteral("filled"));
    sharedBindLineIcon(_apply, QStringLiteral("checkCircle"), [] { return autofillScheme().onPrimary; }, 18);
    // Closing passes only the value true; the draft itself goes through the shared slot, which is
    // why it is stored before the pop.
    connect(_apply, &QPushButton::clicked, this, [this] {
        if (!_draft) return;
        *_applied = _draft;
        // A copy: filling the form may rebuild what holds this sheet.
        const StoryCharacterDraft applied = *_draft;
        // Callback and frame are taken into locals along with the draft, so nothing after the pop
        // reads a member of this widget, which may be gone by then.
        const auto onApply = _options.onApply;
        const QPointer<AppSheetFrame> frame = _frame;
        if (frame) frame->pop(true);
        if (onApply) onApply(applied);
    });
    actions->addWidget(_cancel);
    actions->addWidget(_apply);
    outer->addLayout(actions);

    // Must stay last: it runs _rebuildPreview, which uses _previewLayout and _apply. It also gives
    // the sheet a first draft without a press.
    _refreshDraft();
}

// Shows the ring first, then starts a build under a new generation number, which makes any build
// still running outdated.
void StoryCharacterAutofillContent::_refreshDraft() {
    _loading = true;
    _rebuildPreview();
    detachTask(this, _buildDraft(_generation.next()), QStringLiteral("[story] quick draft"));
}

// The three choices are read before the first co_await, so changing a box during the avatar wait
// affects the next draft, not this one. If build A is still waiting when build B starts, A ends
// without touching _draft or _loading, and the ring stays until B finishes.
UiTask<> StoryCharacterAutofillContent::_buildDraft(quint64 generation) {
    StoryCharacterGenerationRequest request;
    request.count = 1;
    request.roleTier = _roleTier;
    request.style = _style;
    request.genderTendency = _tendency;
    QList<StoryCharacterDraft> one{_generator.generateSingleDraft(request)};
    one = co_await attachRandomAvatars(std::move(one), _avatars, _options.randomAvatarLimit);
    // Only the draft asked for last is shown; an older one finishing late is dropped.
    if (!_generation.isCurrent(generation)) co_return;
    // The list wraps a single draft because attachRandomAvatars works on lists. first() needs a
    // non-empty list, so that call has to hand back the draft it was given.
    _draft = one.first();
    _loading = false;
    _rebuildPreview();
}

// Swaps the whole body instead of updating it. The old one is hidden at once because deleteLater
// removes it only when control returns to the event loop, and until then it would show beside the
// new one.
void StoryCharacterAutofillContent::_rebuildPreview() {
    if (_previewBody) {
        _previewLayout->removeWidget(_previewBody);
        _previewBody->hide();
        _previewBody->deleteLater();
    }
    // The old item goes away with the old body, so the pointer is cleared here and preview() is
    // null while the ring is shown.
    _preview = nullptr;
    const AppColorScheme &colors = autofillScheme();
    // Loading wins over an existing draft, so asking for another one replaces the shown character
    // with the ring.
    if (_loading || !_draft) {
        _previewBody = new QWidget(this);
        _previewBody->setObjectName(QStringLiteral("story-character-autofill-progress"));
        auto *centre = new QVBoxLayout(_previewBody);
        centre->setContentsMargins(0, 20, 0, 20);
        centre->addWidget(new SharedProgressRing(28, colors.primary, _previewBody), 0, Qt::AlignCenter);
    } else {
        auto *box = new SharedRoundedBox(this);
        box->setObjectName(QStringLiteral("story-character-autofill-preview"));
        box->setLook(colors.surface, colors.outlineVariant, 18);
        auto *inside = new QVBoxLayout(box);
        inside->setContentsMargins(4, 4, 4, 4);
        _preview = new CharacterDetailedListItem(storyCharacterDraftPreview(*_draft), nullptr, {}, false, 48, box);
        inside->addWidget(_preview);
        _previewBody = box;
    }
    _previewLayout->addWidget(_previewBody);
    // Depends on the draft alone, not on _loading: the button is disabled until the first draft
    // arrives and stays enabled during later builds, when _draft still holds the earlier one.
    _apply->setEnabled(_draft.has_value());
}

QCoro::Task<std::optional<StoryCharacterDraft>> StoryCharacterAutofillSheet::show(
    std::shared_ptr<CharacterAvatarRepository> avatars, QWidget *context, StoryCharacterAutofillOptions options) {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(context);
    AppSheetConfig config;
    config.title = strings.autofillSheetTitle();
    config.maxWidth = 720;
    config.showDragHandle = true;
    config.showHeader = true;
    // The same fraction serves as lower and upper limit, so the sheet keeps its height when the
    // preview changes between ring and character.
    const double fraction = appSheetContentHeightFraction(context);
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = QStringLiteral("story-character-autofill-surface");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    // Shared between this coroutine and the content, so the draft outlives the content widget,
    // whichever of the two ends first.
    auto applied = std::make_shared<std::optional<StoryCharacterDraft>>();
    // Captures by value, so the builder owns its copies of the repository, the options and the
    // slot. The scroll area takes ownership of the content passed to setWidget.
    const AppSheet::Builder builder = [=](AppSheetFrame &frame) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(new StoryCharacterAutofillContent(&frame, avatars, options, applied));
        return scroll;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Only the apply button pops with true. A missing or false result means the sheet closed
    // another way, and the slot is not read.
    if (!result || !result->toBool()) co_return std::nullopt;
    co_return *applied;
}

} // namespace inkvale
