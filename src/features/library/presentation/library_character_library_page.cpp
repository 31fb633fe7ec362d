/*
 * Loads the characters of one work from the story repository and shows them as sections by role
 * tier, rebuilt from scratch whenever data, view mode, language or theme changes. The first show
 * starts _handleRefresh, which moves the load state from loading to loaded, notFound or failed,
 * and _rebuildBody draws whatever that state says. User actions run as detached coroutines:
 * creating and editing go through a route or, when embedded, a dialog, and reload the list when
 * they report true; a successful deletion reloads it too. Overlapping loads are told apart by a
 * generation number, so the latest one decides what is shown. View mode and the dismissed notice
 * are kept in the preferences.
 */
#include "features/library/presentation/library_character_library_page.h"
#include "app/theme_service.h"
#include "l10n/retranslate.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/library_character_pages.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/library/presentation/library_page_padding.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/character_avatar_repository.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_refusal.h"
#include "features/story/presentation/character_list_items.h"
#include "features/story/presentation/story_character_preview_sheet.h"
#include "features/story/presentation/story_character_strings.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_view_mode_icon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Names this page as the source in every detachTask call below.
constexpr QLatin1StringView librarySource{"library_character_library"};

// Sort weight of a tier, lower first. The weights are spelled out so that the order does not hang
// on how the enum is declared; a value outside the four cases ranks last, like temporary.
int tierRank(StoryCharacterRoleTier tier) {
    switch (tier) {
    case StoryCharacterRoleTier::lead:
        return 0;
    case StoryCharacterRoleTier::secondaryLead:
        return 1;
    case StoryCharacterRoleTier::supporting:
        return 2;
    case StoryCharacterRoleTier::temporary:
        return 3;
    }
    return 3;
}

// The default branch serves supporting. Temporary would land there as well, but _groupProfiles
// drops that tier and _buildSections never asks for it.
QString sectionTitle(const StoryCharacterLibraryStrings &strings, StoryCharacterRoleTier tier) {
    switch (tier) {
    case StoryCharacterRoleTier::lead:
        return strings.sectionLead();
    case StoryCharacterRoleTier::secondaryLead:
        return strings.sectionSecondary();
    default:
        return strings.sectionSupporting();
    }
}

// The Ignored width policy with a zero minimum width makes the layout disregard the length of the
// text, so the two bottom buttons, added with equal stretch, stay equally wide in any language.
// The texts themselves are set in _retranslate.
QPushButton *bottomButton(const QString &key, const QString &icon, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    button->setFlat(true);
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sharedBindLineIcon(button, icon, [button] { return SharedSchemeColors::of(button).primary; }, 20);
    return button;
}

QToolButton *barButton(const QString &key, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds the fixed frame (bar, scroll area, bottom buttons) without touching the repository;
// loading waits for the first showEvent. The preferences parameter is tested before it is moved
// from, and a null one falls back to the shared store.
LibraryCharacterLibraryPage::LibraryCharacterLibraryPage(std::shared_ptr<StoryWorkspaceRepository> workspace,
                                                         QString workId, bool embedded,
                                                         std::shared_ptr<CharacterAvatarRepository> avatars,
                                                         std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _workId(std::move(workId)), _embedded(embedded),
      _avatars(std::move(avatars)),
      _preferences(preferences ? std::move(preferences) : AppPreferences::shared()) {
    setObjectName(QStringLiteral("library-character-library-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // When embedded, this block is skipped and _back, _title, _refresh and _viewToggle stay null.
    // Code that uses them later has to check first, as _retranslate, _refreshToggle and
    // _rebuildBody do.
    if (!_embedded) {
        auto *bar = new QWidget(this);
        bar->setFixedHeight(56);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 8, 0);
        _back = new SharedAppBarBackButton([this] { _goBack(); }, std::nullopt, bar);
        _back->setObjectName(QStringLiteral("character-library-back"));
        _back->setAccessibleName(_back->toolTip());
        row->addWidget(_back);
        _title = new QLabel(bar);
        _title->setObjectName(QStringLiteral("character-library-title"));
        _title->setTextFormat(Qt::PlainText);
        _title->setProperty("appText", QStringLiteral("titleLarge"));
        row->addWidget(_title, 1);
        // Pull-to-refresh has no gesture here: an explicit refresh stands in for it.
        _refresh = barButton(QStringLiteral("character-library-refresh"), bar);
        sharedBindLineIcon(_refresh, QStringLiteral("restart"), [this] { return SharedSchemeColors::of(this).onSurface; }, 20);
        connect(_refresh, &QToolButton::clicked, this, [this] { detachTask(this, _handleRefresh(), librarySource); });
        row->addWidget(_refresh);
        _viewToggle = barButton(QStringLiteral("character-library-view-toggle"), bar);
        connect(_viewToggle, &QToolButton::clicked, this, [this] { _toggleViewMode(); });
        row->addWidget(_viewToggle);
        outer->addWidget(bar);
    }
    // The platform's refresh key also works when embedded, where there is no refresh button. It
    // fires while the focus is on this page or one of its children, so it does not take the key
    // from other parts of the window.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        // Same condition under which the refresh button is visible: while a load is running, or
        // after one that failed or found no work, the key does nothing.
        if (_state == LoadState::loaded) detachTask(this, _handleRefresh(), librarySource);
    });

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll, 1);

    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 12);
    _batch = bottomButton(QStringLiteral("character-library-batch-add"), QStringLiteral("people"), bottom);
    connect(_batch, &QPushButton::clicked, this,
            [this] { detachTask(this, _handleCreateAction(CharacterLibraryCreateAction::batch), librarySource); });
    _single = bottomButton(QStringLiteral("character-library-single-add"), QStringLiteral("add"), bottom);
    connect(_single, &QPushButton::clicked, this,
            [this] { detachTask(this, _handleCreateAction(CharacterLibraryCreateAction::single), librarySource); });
    bottomRow->addWidget(_batch, 1);
    bottomRow->addWidget(_single, 1);
    outer->addWidget(bottom);

    // The stored view mode is read after the bar exists, because restoring it also paints the
    // toggle's icon.
    _restoreViewMode();
    _restoreNotice();
    connectRetranslate(this, [this] { _retranslate(); });
    // Cards and badges take their colours when built: a new theme builds them again.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        _refreshToggle();
        _rebuildBody();
    });
}

// Texts are baked into the widgets when they are built, so the body is rebuilt as a whole instead
// of being relabelled. The refresh button has an icon and no text, hence its tooltip doubles as
// the accessible name.
void LibraryCharacterLibraryPage::_retranslate() {
    const StoryCharacterLibraryStrings strings = StoryCharacterLibraryStrings::of(this);
    const StoryCharacterStrings characterStrings = StoryCharacterStrings::of(this);
    if (_title) _title->setText(strings.libraryTitle());
    if (_refresh) {
        _refresh->setToolTip(appText(QStringLiteral("retry")));
        _refresh->setAccessibleName(_refresh->toolTip());
    }
    _batch->setText(characterStrings.batchAddTitle());
    _batch->setAccessibleName(_batch->text());
    _single->setText(characterStrings.addCharacter());
    _single->setAccessibleName(_single->text());
    _refreshToggle();
    _rebuildBody();
}

void LibraryCharacterLibraryPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the page becomes visible again; the flag keeps those from
    // reloading. After the first show, new data comes through _handleRefresh called from
    // elsewhere.
    if (_started) return;
    _started = true;
    detachTask(this, _handleRefresh(), librarySource);
}

// ---------------------------------------------------------------- ordering

QList<StoryCharacterProfile> LibraryCharacterLibraryPage::_sortProfiles(QList<StoryCharacterProfile> profiles) {
    // For example, a lead with 2 mentions comes before a supporting character with 9, and of two
    // leads the one with 9 mentions comes before the one with 2. With equal tier and mentions
    // "Zoe" precedes "adam", since Z is code unit 90 and a is 97. Being stable, the sort leaves
    // full ties in the order the repository gave.
    std::stable_sort(profiles.begin(), profiles.end(), [](const StoryCharacterProfile &a, const StoryCharacterProfile &b) {
        const int rankA = tierRank(a.roleTier);
        const int rankB = tierRank(b.roleTier);
        if (rankA != rankB) return rankA < rankB;
        if (a.mentionCount != b.mentionCount) return a.mentionCount > b.mentionCount;
        // QString orders by UTF-16 code units, never by locale.
        return a.characterName < b.characterName;
    });
    return profiles;
}

// Appends in the order received and does no sorting, so the input has to come from _sortProfiles
// for the sections to be ordered by mentions and name. A tier without characters gets no key.
QMap<StoryCharacterRoleTier, QList<StoryCharacterProfile>>
LibraryCharacterLibraryPage::_groupProfiles(const QList<StoryCharacterProfile> &sorted) {
    QMap<StoryCharacterRoleTier, QList<StoryCharacterProfile>> groups;
    for (const StoryCharacterProfile &profile : sorted) {
        if (profile.roleTier == StoryCharacterRoleTier::temporary) continue;
        groups[profile.roleTier].append(profile);
    }
    return groups;
}

// Leaves a margin of 32 across and 48 down, then clamps. A window of 1280 by 800 gives 1248 by
// 752, clamped to 640 by 752. A window of 500 by 300 gives 468 by 252, raised to 468 by 320: the
// lower bound wins even where the box is then taller than the window.
QSize LibraryCharacterLibraryPage::embeddedEditorSizeFor(const QSize &window) {
    return {std::clamp(window.width() - 32, 320, 640), std::clamp(window.height() - 48, 320, 760)};
}

// ---------------------------------------------------------------- loading

QCoro::Task<LibraryCharacterLibraryPage::Snapshot> LibraryCharacterLibraryPage::_loadSnapshot() {
    // These copies live in the coroutine frame, so the steps after an await read no members of the
    // page, and the repository is kept alive until the load ends.
    const std::shared_ptr<StoryWorkspaceRepository> workspace = _workspace;
    const QString workId = _workId;
    Snapshot snapshot;
    // An empty id is not looked up: the default snapshot has workExists false, which
    // _handleRefresh turns into notFound, just as for an id without a work.
    if (workId.isEmpty()) co_return snapshot;
    const std::optional<PlumetWork> work = co_await workspace->getWork(workId);
    if (!work) co_return snapshot;
    const std::shared_ptr<StoryRepository> story = workspace->sharedStoryRepository();
    // An exception from here or from getWork is not caught in this coroutine; it reaches
    // _handleRefresh, which reports it as failed. That keeps "no such work" and "could not read"
    // apart.
    snapshot.profiles = co_await story->listCharacterProfiles(workId);
    snapshot.workExists = true;
    co_return snapshot;
}

// Takes a number first, shows the loading state, then awaits the data. If a second refresh starts
// while the first is waiting, the second holds the current number; the first, on resuming, leaves
// without changing the state or the list and without emitting loadFinished, whichever of them ends
// first.
UiTask<> LibraryCharacterLibraryPage::_handleRefresh() {
    const quint64 generation = _loadGeneration.next();
    _state = LoadState::loading;
    _rebuildBody();
    Snapshot snapshot;
    bool failed = false;
    try {
        snapshot = co_await _loadSnapshot();
    } catch (const std::exception &) {
        // The failure is merely noted, so that the generation check below comes before any change
        // of state. Otherwise an outdated load that fails could replace the result of a newer one.
        failed = true;
    }
    // A newer load replaced this one.
    if (!_loadGeneration.isCurrent(generation)) co_return;
    if (failed) {
        _state = LoadState::failed;
    } else if (!snapshot.workExists) {
        _state = LoadState::notFound;
    } else {
        _state = LoadState::loaded;
        // The list is replaced on success alone. After notFound or failed, profiles() still
        // returns the characters of the last successful load, although the body does not show
        // them.
        _profiles = _sortProfiles(snapshot.profiles);
    }
    _rebuildBody();
    emit loadFinished();
}

// ---------------------------------------------------------------- preferences

void LibraryCharacterLibraryPage::_restoreViewMode() {
    const std::optional<QString> stored = _preferences->getString(viewModeKey);
    // Anything but "list" means grid, including no stored value: an empty optional never equals a
    // string.
    _viewMode = stored == QStringLiteral("list") ? CharacterLibraryViewMode::list : CharacterLibraryViewMode::grid;
    _refreshToggle();
}

// Repaints the toggle, rebuilds the body from the profiles already held, and stores the choice;
// nothing is loaded again.
void LibraryCharacterLibraryPage::_toggleViewMode() {
    _viewMode = _viewMode == CharacterLibraryViewMode::grid ? CharacterLibraryViewMode::list
                                                             : CharacterLibraryViewMode::grid;
    _refreshToggle();
    _rebuildBody();
    _persistViewMode(_viewMode);
}

void LibraryCharacterLibraryPage::_persistViewMode(CharacterLibraryViewMode mode) {
    _preferences->setValue(viewModeKey,
                           mode == CharacterLibraryViewMode::list ? QStringLiteral("list") : QStringLiteral("grid"));
}

void LibraryCharacterLibraryPage::_restoreNotice() {
    // With nothing stored, value_or gives false and the notice is shown; it disappears for good
    // once _dismissNotice has stored true.
    _showNotice = !_preferences->getBool(noticeDismissedKey).value_or(false);
}

// The rebuild takes down the notice card itself, which is why the card's callback in _rebuildBody
// calls this through a timer and not directly.
void LibraryCharacterLibraryPage::_dismissNotice() {
    _preferences->setValue(noticeDismissedKey, true);
    _showNotice = false;
    _rebuildBody();
}

void LibraryCharacterLibraryPage::_refreshToggle() {
    if (!_viewToggle) return;
    const StoryCharacterLibraryStrings strings = StoryCharacterLibraryStrings::of(this);
    // The icon and tooltip name what a press switches to.
    const bool grid = _viewMode == CharacterLibraryViewMode::grid;
    _viewToggle->setToolTip(grid ? strings.showListTooltip() : strings.showGridTooltip());
    _viewToggle->setAccessibleName(_viewToggle->toolTip());
    // The pixmap is sized in device pixels and painted in logical ones: at a ratio of 2 it holds
    // 40 by 40 pixels while the painter still works on 20 by 20, which keeps the glyph sharp on
    // dense screens.
    const qreal ratio = devicePixelRatioF();
    QPixmap glyph(QSize(20, 20) * ratio);
    glyph.setDevicePixelRatio(ratio);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    SharedViewModeIcon::paintGlyph(painter, grid ? SharedViewModeGlyph::list : SharedViewModeGlyph::grid,
                                   SharedSchemeColors::of(this).onSurface, QSizeF(20, 20));
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    _viewToggle->setIcon(QIcon(glyph));
    _viewToggle->setIconSize(QSize(20, 20));
}

// ---------------------------------------------------------------- body

void LibraryCharacterLibraryPage::_rebuildBody() {
    _sectionTitles.clear();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    if (_refresh) _refresh->setVisible(_state == LoadState::loaded);
    switch (_state) {
    case LoadState::loading: {
        auto *bar = new QProgressBar(content);
        bar->setObjectName(QStringLiteral("character-library-loading"));
        // A range from 0 to 0 makes the bar a busy indicator without a percentage, as the length
        // of a load is not known.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(120);
        column->addStretch(1);
        column->addWidget(bar, 0, Qt::AlignHCenter);
        column->addStretch(1);
        break;
    }
    case LoadState::notFound: {
        auto *empty = new LibraryEmptyState(appText(QStringLiteral("i18nWorkNotFound")), content);
        empty->setObjectName(QStringLiteral("character-library-not-found"));
        column->setContentsMargins(libraryPageBodyPadding(this));
        column->addWidget(empty);
        column->addStretch(1);
        break;
    }
    case LoadState::failed: {
        column->setContentsMargins(libraryPageBodyPadding(this));
        auto *empty = new LibraryEmptyState(appText(QStringLiteral("libraryCharacterLoadFailed")), content);
        empty->setObjectName(QStringLiteral("character-library-load-failed"));
        column->addWidget(empty);
        auto *retry = new QPushButton(appText(QStringLiteral("retry")), content);
        retry->setObjectName(QStringLiteral("character-library-retry"));
        retry->setAccessibleName(retry->text());
        // The bar's refresh button is hidden in this state, so this button is the way to start
        // another load from the page.
        connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, _handleRefresh(), librarySource); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        break;
    }
    case LoadState::loaded: {
        column->setContentsMargins(libraryPageBodyPadding(this, 104));
        column->setSpacing(16);
        const StoryCharacterLibraryStrings strings = StoryCharacterLibraryStrings::of(this);
        if (_showNotice) {
            const SharedSchemeColors colors = SharedSchemeColors::of(this);
            QColor background = colors.primary;
            background.setAlphaF(0.08);
            // The callback runs inside the card that the rebuild is going to remove. The zero
            // timer puts the dismissal off until control is back in the event loop, and with the
            // page as its context the call is dropped if the page is destroyed before that.
            auto *notice = new OneTimePageNoticeCard(sharedLineIcon(QStringLiteral("people"), colors.primary),
                                                     strings.tipTitle(), strings.tipBody(),
                                                     {strings.tipFirstPoint(), strings.tipSecondPoint()},
                                                     [this] { QTimer::singleShot(0, this, [this] { _dismissNotice(); }); },
                                                     background, content);
            notice->setObjectName(QStringLiteral("character-library-notice"));
            column->addWidget(notice);
        }
        if (_profiles.isEmpty()) {
            auto *empty = new LibraryEmptyState(strings.emptyFirstLine() + QStringLiteral("\n\n") + strings.emptySecondLine(),
                                                content);
            empty->setObjectName(QStringLiteral("character-library-empty"));
            column->addWidget(empty);
        } else {
            // _profiles is already sorted by _handleRefresh, which the grouping relies on.
            column->addWidget(_buildSections(_groupProfiles(_profiles)));
        }
        column->addStretch(1);
        break;
    }
    }
    // setWidget deletes a widget the scroll area still owns at once. Taking the old body out first
    // and deleting it later lets a click handler that started in it, such as the retry button's,
    // return before its sender is gone.
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(content);
    if (old) old->deleteLater();
}

// Makes one card per tier that has characters and records its title in _sectionTitles in the same
// order. The returned box has no parent; it gets one when the caller adds it to its layout.
QWidget *LibraryCharacterLibraryPage::_buildSections(const QMap<StoryCharacterRoleTier, QList<StoryCharacterProfile>> &groups) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const StoryCharacterLibraryStrings strings = StoryCharacterLibraryStrings::of(this);
    // The callbacks are handed to child widgets, so they hold a guarded pointer, which turns null
    // when the page is destroyed, and they check it before use.
    const QPointer<LibraryCharacterLibraryPage> self(this);
    const auto preview = [self](const StoryCharacterProfile &profile) {
        if (self) detachTask(self, self->_openPreviewSheet(profile), librarySource);
    };
    const auto edit = [self](const StoryCharacterProfile &profile) {
        if (self) detachTask(self, self->_openEditPage(profile), librarySource);
    };
    const auto remove = [self](const StoryCharacterProfile &profile) {
        if (self) detachTask(self, self->_handleDeleteCharacter(profile), librarySource);
    };
    // The display order is this list, not the key order of the map. A tier missing from the map
    // yields an empty list and is skipped, so no section appears with a count of zero.
    for (StoryCharacterRoleTier tier :
         {StoryCharacterRoleTier::lead, StoryCharacterRoleTier::secondaryLead, StoryCharacterRoleTier::supporting}) {
        const QList<StoryCharacterProfile> profiles = groups.value(tier);
        if (profiles.isEmpty()) continue;
        const QString title = sectionTitle(strings, tier);
        _sectionTitles << title;
        auto *badge = new LibraryWorkBadge(StoryCharacterLibraryStrings::sectionCount(title, int(profiles.size())));
        QWidget *child = nullptr;
        // The grid receives the edit and delete callbacks directly; in the list the same actions
        // hang on a menu that _buildList makes for each row.
        if (_viewMode == CharacterLibraryViewMode::grid) {
            child = new CharacterGridList(profiles, preview, edit, remove, 56, 84, 8);
        } else {
            child = _buildList(profiles);
        }
        auto *section = new SharedFeatureSectionCard(title, badge, {child}, box);
        section->setObjectName(QStringLiteral("character-section-") + storageValue(tier));
        column->addWidget(section);
    }
    return box;
}

QWidget *LibraryCharacterLibraryPage::_buildList(const QList<StoryCharacterProfile> &profiles) {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("character-library-list"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QPointer<LibraryCharacterLibraryPage> self(this);
    for (int index = 0; index < profiles.size(); ++index) {
        const StoryCharacterProfile &profile = profiles.at(index);
        // The flag index + 1 < size is true for all rows but the last: with three profiles the
        // rows get true, true, false.
        auto *row = new CharacterDetailedListItem(
            profile, _buildCardMenu(profile),
            [self](const StoryCharacterProfile &tapped) {
                if (self) detachTask(self, self->_openPreviewSheet(tapped), librarySource);
            },
            index + 1 < profiles.size(), 64, list);
        row->setObjectName(QStringLiteral("character-row-") + profile.characterBlockId);
        column->addWidget(row);
    }
    return list;
}

// Both entries capture a copy of the profile, so a chosen action does not depend on the row or on
// _profiles staying as they were when the menu was built.
QToolButton *LibraryCharacterLibraryPage::_buildCardMenu(const StoryCharacterProfile &profile) {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("character-menu-") + profile.characterBlockId);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    button->setToolTip(appText(QStringLiteral("libraryMoreActions")));
    button->setAccessibleName(button->toolTip());
    sharedBindLineIcon(button, QStringLiteral("moreHoriz"), [button] { return SharedSchemeColors::of(button).onSurfaceVariant; }, 20);
    // QToolButton::setMenu does not take ownership, so the menu is made a child of the button and
    // is destroyed together with its row.
    auto *menu = new QMenu(button);
    QAction *edit = menu->addAction(strings.editCharacter());
    edit->setObjectName(QStringLiteral("character-menu-edit"));
    QAction *remove = menu->addAction(strings.deleteCharacter());
    remove->setObjectName(QStringLiteral("character-menu-delete"));
    const QPointer<LibraryCharacterLibraryPage> self(this);
    // The chosen entry runs once the menu has closed.
    connect(edit, &QAction::triggered, this, [self, profile] {
        QTimer::singleShot(0, self, [self, profile] {
            if (self) detachTask(self, self->_openEditPage(profile), librarySource);
        });
    });
    connect(remove, &QAction::triggered, this, [self, profile] {
        QTimer::singleShot(0, self, [self, profile] {
            if (self) detachTask(self, self->_handleDeleteCharacter(profile), librarySource);
        });
    });
    button->setMenu(menu);
    return button;
}

// ---------------------------------------------------------------- actions

QCoro::Task<std::optional<bool>> LibraryCharacterLibraryPage::_pushForResult(QString route,
                                                                             QHash<QString, QString> parameters) {
    // Route and parameters are taken by value because a coroutine may resume after its caller's
    // arguments are gone. An empty optional means that no result came back; a result that cannot
    // be read as a bool counts as false.
    AppRouter *router = AppRouter::of(this);
    const std::optional<QVariant> result = co_await AppRouteResult::pushNamed(router, route, parameters);
    if (!result) co_return std::nullopt;
    co_return result->toBool();
}

QCoro::Task<std::optional<bool>>
LibraryCharacterLibraryPage::_showEmbeddedEditor(std::function<LibraryCharacterPageFrame *()> build) {
    QWidget *hostWindow = window();
    // The size is taken once, when the dialog opens, and then fixed; resizing the window later
    // does not change it.
    const QSize box = embeddedEditorSizeFor(hostWindow ? hostWindow->size() : size());
    AppSheetConfig config;
    config.showHeader = false;
    config.showDragHandle = false;
    config.dragEnabled = false;
    // The sheet may be 40 wider than the box, so a box of 640 gets a limit of 680 and its fixed
    // width is not squeezed.
    config.maxWidth = box.width() + 40;
    config.headerSpacing = 20;
    // The editor page is created here, when the sheet asks for its content, and not when the
    // caller prepares the build function.
    const AppSheet::Builder builder = [build, box](AppSheetFrame &) -> QWidget * {
        auto *dialog = new QWidget;
        dialog->setObjectName(QStringLiteral("desktop-character-editor-dialog"));
        dialog->setFixedSize(box);
        auto *column = new QVBoxLayout(dialog);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(build());
        return dialog;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(this, config, builder);
    // A sheet closed without a value, or with an invalid one, yields an empty optional. The
    // callers compare with true, so for them this is the same as false: no reload.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

// Both ways of opening the page end in the same optional bool, so the decision to reload is made
// in one place.
UiTask<> LibraryCharacterLibraryPage::_handleCreateAction(CharacterLibraryCreateAction action) {
    std::optional<bool> result;
    if (_embedded) {
        LibraryCharacterPageInputs inputs{_workspace, _workId, _avatars, true};
        std::function<LibraryCharacterPageFrame *()> build;
        if (action == CharacterLibraryCreateAction::single) {
            build = [inputs] { return new LibraryCharacterCreatePage(inputs); };
        } else {
            build = [inputs] { return new LibraryCharacterBatchCreatePage(inputs); };
        }
        result = co_await _showEmbeddedEditor(build);
    } else {
        const QString route = action == CharacterLibraryCreateAction::single
                                  ? QStringLiteral("library-character-create")
                                  : QStringLiteral("library-character-batch-create");
        const QHash<QString, QString> parameters{{QStringLiteral("workId"), _workId}};
        result = co_await _pushForResult(route, parameters);
    }
    // An empty optional does not equal true, so a cancelled page leaves the list, and the position
    // in it, untouched.
    if (result == true) co_await _handleRefresh();
}

// The profile comes by value because the callbacks pass a reference that need not outlive the
// first suspension; the tile or row it came from may be rebuilt while the editor is open.
UiTask<> LibraryCharacterLibraryPage::_openEditPage(StoryCharacterProfile profile) {
    std::optional<bool> result;
    if (_embedded) {
        LibraryCharacterPageInputs inputs{_workspace, _workId, _avatars, true};
        // The editor gets the id and not the profile, as the route does, so both ways identify the
        // character alike.
        const QString characterId = profile.characterBlockId;
        const std::function<LibraryCharacterPageFrame *()> build = [inputs, characterId] {
            return new LibraryCharacterEditPage(inputs, characterId);
        };
        result = co_await _showEmbeddedEditor(build);
    } else {
        const QHash<QString, QString> parameters{{QStringLiteral("workId"), _workId},
                                                 {QStringLiteral("characterId"), profile.characterBlockId}};
        result = co_await _pushForResult(QStringLiteral("library-character-edit"), parameters);
    }
    if (result == true) co_await _handleRefresh();
}

UiTask<> LibraryCharacterLibraryPage::_openPreviewSheet(StoryCharacterProfile profile) {
    const bool showHeader = true;
    // Nothing is reloaded when the preview closes, and no result is read from it.
    co_await showStoryCharacterPreviewSheet(this, profile, showHeader);
}

// Asks first, then deletes, then reports. A refusal or an error ends in a message and leaves the
// loaded list alone; the reload follows a deletion that went through.
UiTask<> LibraryCharacterLibraryPage::_handleDeleteCharacter(StoryCharacterProfile profile) {
    const StoryCharacterStrings strings = StoryCharacterStrings::of(this);
    const QString title = strings.deleteConfirmTitle(profile.characterName);
    const QString body = strings.deleteConfirmBody();
    const QString confirm = strings.deleteConfirmButton();
    const QString dialogKey = QStringLiteral("character-delete-dialog");
    const bool confirmed = co_await libraryConfirmAction(this, title, body, confirm, dialogKey);
    if (!confirmed) co_return;
    const std::shared_ptr<StoryRepository> story = _workspace->sharedStoryRepository();
    const QString blockId = profile.characterBlockId;
    // The handlers fill in just the text, so the three messages share one exit below; an empty
    // optional afterwards means that the deletion succeeded.
    std::optional<QString> failure;
    try {
        co_await story->deleteCharacter(blockId);
    } catch (const AppException &error) {
        // The repository's two refusals, by code; anything else is a failure of its own.
        if (error.code() == StoryRefusal::characterStillMentioned) {
            failure = strings.deleteRefused();
        } else if (error.code() == StoryRefusal::characterInRelationshipGraph) {
            failure = appText(QStringLiteral("libraryCharacterDeleteInGraph"));
        } else {
            failure = appText(QStringLiteral("libraryCharacterDeleteFailed"), {{QStringLiteral("error"), error.toString()}});
        }
    } catch (const std::exception &error) {
        failure = appText(QStringLiteral("libraryCharacterDeleteFailed"), {{QStringLiteral("error"), describeException(error)}});
    }
    if (failure) {
        // The list stays as it was.
        AppSnackBar::show(this, *failure);
        co_return;
    }
    // The message comes before the reload and so does not depend on it: if the reload fails, the
    // user has still been told that the character is gone. The name is taken from the copied
    // profile, since the character can no longer be looked up.
    AppSnackBar::show(this, strings.deleteSuccess(profile.characterName));
    co_await _handleRefresh();
}

// Without a router nothing happens. If there is an earlier page, it is popped to; otherwise, as
// when the page is the first one opened, the work's own page is opened on its "design" tab, so
// that the button still leads somewhere.
void LibraryCharacterLibraryPage::_goBack() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
        return;
    }
    router->goNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), _workId}},
                    {{QStringLiteral("tab"), QStringLiteral("design")}});
}

} // namespace inkvale
