/*
 * Builds the read-only card of one character and opens it in an app sheet. The coroutine at the
 * end configures the sheet and passes a builder that constructs the widget; the constructor then
 * fills the card in a single pass. The head row goes in first, and _addSection appends the
 * optional parts below it in display order, leaving out those without content. The widget keeps no
 * copy of the profile, so a changed character needs a new widget.
 */
#include "features/story/presentation/story_character_preview_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_avatar.h"
#include "features/story/presentation/story_character_strings.h"
#include "features/story/presentation/story_character_visuals.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Names, summaries and backstories are free text, so the format is forced to plain: with Qt's
// automatic detection, a summary such as "<b>Ana</b>" would be rendered as markup instead of shown
// as typed.
QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

StoryCharacterPreviewSheet::StoryCharacterPreviewSheet(const StoryCharacterProfile &profile, QWidget *parent)
    : QWidget(parent) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 4, 16, 16);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("story-character-preview-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The cap is computed once, from the primary screen at construction. With 1000 px available it
    // is 720; without a screen the assumed 800 gives 576. Longer cards scroll.
    scroll->setMaximumHeight(int((screen ? screen->availableGeometry().height() : 800) * 0.72));
    outer->addWidget(scroll);

    // The card and its vertical layout must exist before the first _addSection call, which parents
    // to the one and appends to the other.
    _card = new QWidget(scroll);
    _card->setObjectName(QStringLiteral("story-character-preview-sheet"));
    _card->setProperty("appCard", true);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(new StoryCharacterAvatar(profile, 64, {}, 16, _card), 0, Qt::AlignTop);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(8);
    auto *name = plainLabel(profile.characterName, _card);
    name->setObjectName(QStringLiteral("story-character-preview-name"));
    name->setProperty("appText", QStringLiteral("titleMedium"));
    QFont titleFont = name->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(18);
    name->setFont(titleFont);
    nameColumn->addWidget(name);
    auto *chips = new QWidget(_card);
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    const QColor tier = StoryCharacterVisuals::tierColor(scheme, profile.roleTier);
    wrap->addWidget(new CharacterMetaChip(strings.tierLabel(profile.roleTier), tier, AppColors::atAlpha(tier, 0.12), chips));
    // The tier chip is unconditional, while the stage chip appears only if the profile yields a
    // stage name.
    if (const std::optional<QString> stage = StoryCharacterVisuals::powerStageName(profile)) {
        wrap->addWidget(new CharacterMetaChip(strings.powerStageLabel(*stage), scheme.primary,
                                              AppColors::atAlpha(scheme.primary, 0.12), chips));
    }
    nameColumn->addWidget(chips);
    head->addLayout(nameColumn, 1);
    column->addLayout(head);

    // Without a gender value both the section and _genderChip stay empty. The section has no
    // heading because the chip text already starts with the field label.
    if (const std::optional<StoryCharacterGender> gender = profile.genderValue()) {
        _genderChip = strings.genderFieldLabel() + QLatin1Char(' ') + strings.genderLabel(*gender);
        auto *holder = new QWidget(_card);
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new CharacterMetaChip(_genderChip, scheme.onSurfaceVariant, scheme.surfaceContainerHighest, holder));
        // The stretch takes the spare width, so the chip keeps to the left instead of being spread
        // over the row.
        row->addStretch(1);
        _addSection(QString(), holder);
    }
    // Emptiness is tested after trimming, so a summary of blanks alone produces no heading with
    // nothing under it.
    const QString summary = TextRules::trim(profile.summary);
    if (!summary.isEmpty()) _addSection(strings.summaryField(), plainLabel(summary, _card));
    // An absent backstory becomes an empty string here and is then skipped by the same test as a
    // blank one.
    const QString story = TextRules::trim(profile.story.value_or(QString()));
    if (!story.isEmpty()) _addSection(strings.backstorySection(), plainLabel(story, _card));
    if (!profile.tags.isEmpty()) _addSection(strings.tagsField(), new CharacterTagChips(profile.tags, 12, _card));
    // Must follow the last section: sections are appended, so one added later would land below
    // this stretch. It collects spare height at the bottom when the card is shorter than the view.
    column->addStretch(1);
    // Called once the layout is in place, as QScrollArea requires of the widget it shows. The
    // scroll area owns the card from here on.
    scroll->setWidget(_card);
}

void StoryCharacterPreviewSheet::_addSection(const QString &title, QWidget *content) {
    auto *section = new QWidget(_card);
    section->setObjectName(QStringLiteral("story-character-preview-section"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!title.isEmpty()) {
        auto *heading = plainLabel(title, section);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        column->addWidget(heading);
    }
    // Content arrives parented to the card or to nothing in particular; moving it under the
    // section ties its lifetime to that section.
    content->setParent(section);
    column->addWidget(content);
    // The cast holds because the constructor gives the card a QVBoxLayout before any section is
    // added.
    static_cast<QVBoxLayout *>(_card->layout())->addWidget(section);
    // Recorded even when empty, so the list matches the sections one to one. A profile with every
    // part gives "", summary, backstory, tags.
    _sectionTitles << title;
}

// The profile is taken by value because a reference could dangle once the coroutine suspends. The
// builder captures its own copy as well, so it does not depend on this frame.
QCoro::Task<> showStoryCharacterPreviewSheet(QWidget *context, StoryCharacterProfile profile, bool showHeader) {
    AppSheetConfig config;
    config.title = profile.characterName;
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = showHeader;
    // Maximum and minimum use the same fraction, so the requested height does not vary with the
    // length of the card.
    config.maxHeightFraction = appSheetContentHeightFraction(context, 0.7);
    config.minHeightFraction = appSheetContentHeightFraction(context, 0.7);
    config.contentKey = QStringLiteral("story-character-preview-surface");
    config.headerSpacing = 12;
    const AppSheet::Builder builder = [profile](AppSheetFrame &) { return new StoryCharacterPreviewSheet(profile); };
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
