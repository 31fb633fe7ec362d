/*
 * Shows and edits the AI settings in a tabbed page over one working copy in memory. The load fills
 * the copy; controls send back an edited copy through _setState, which redraws the shown group,
 * and only the save action writes it to the store. Group views hold no settings of their own: they
 * call back into the page for their content and rebuild it on each refresh. A language or theme
 * change, or the unreadable banner coming or going, rebuilds the whole frame instead. The busy
 * flag and the load generation keep overlapping coroutines apart.
 */
#include "features/ai/presentation/ai_prompt_config_page.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/presentation/ai_generation_preference_cards.h"
#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "features/ai/presentation/ai_writing_preferences_card.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView promptConfigSource{"ai-prompt-config"};

// The keys for which _buildActionTab adds the selection window and source cards and
// _outputPreferencesSection shows the writing defaults. They have to match the action keys of the
// editor group in _buildSettingGroups; a key missing here would get neither.
const QStringList &editorActions() {
    static const QStringList items = {QStringLiteral("continueWriting"), QStringLiteral("nextHint"),
                                      QStringLiteral("expand"), QStringLiteral("condense"), QStringLiteral("polish")};
    return items;
}

// Settings card titled with the action's label: its description and, when given, its help.
QWidget *actionOverviewCard(const AiActionTabSpec &action) {
    QList<QWidget *> children = {aiSettingsSmallText(action.description, false)};
    if (action.helpText && !action.helpText->trimmed().isEmpty()) {
        children << aiSettingsSmallText(action.helpText->trimmed());
    }
    return settingsCard(action.label, aiSettingsColumn(children, 8), QStringLiteral("ai-action-overview-card"));
}

} // namespace

// ---------------------------------------------------------------- group view

AiSettingsGroupView::AiSettingsGroupView(AiActionGroupSpec spec, int initialActionIndex, TabBuilder buildTab,
                                         std::function<QWidget *()> buildService, QWidget *parent)
    : QWidget(parent), _spec(std::move(spec)),
      _selectedActionIndex(AiPromptConfigPage::_clampActionIndex(initialActionIndex, int(_spec.actions.size()))),
      _buildTab(std::move(buildTab)), _buildService(std::move(buildService)) {
    // Only the empty frame is made here; the content appears with the first refresh, which the
    // page triggers when it shows the group.
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(10);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    sharedClearScrollBackground(_scroll);
    _layout->addWidget(_scroll, 1);
}

// Choosing the action already shown does nothing, which spares a rebuild and a fade. An index
// beyond the group is clamped rather than refused.
void AiSettingsGroupView::selectAction(int index) {
    const int clamped = AiPromptConfigPage::_clampActionIndex(index, int(_spec.actions.size()));
    if (clamped == _selectedActionIndex) return;
    _selectedActionIndex = clamped;
    refresh(true);
}

// Builds the segments and the content anew from the page's current state. With crossFade the new
// action starts at the top and the old view fades out over it; without it, the call is a redraw in
// place that must keep the scroll position and the focused control.
void AiSettingsGroupView::refresh(bool crossFade) {
    // The segmented control, for groups with several actions.
    if (_segments) {
        // Detached at once, because deletion waits for the event loop and until then a search by
        // object name could find the old segments beside the new ones.
        _segments->hide();
        _segments->setParent(nullptr);
        _segments->deleteLater();
    }
    if (!_spec.isService && _spec.actions.size() > 1) {
        QList<AiSettingsChoice> choices;
        const QPointer<AiSettingsGroupView> self(this);
        for (int i = 0; i < _spec.actions.size(); ++i) {
            const AiActionTabSpec &action = _spec.actions.at(i);
            choices << AiSettingsChoice{action.label, QStringLiteral("ai-prompt-config-action-tab-") + action.actionKey,
                                        i == _selectedActionIndex, [self, i] {
                                            // Rebuilding inside the button's own signal would delete it mid-click.
                                            QTimer::singleShot(0, self, [self, i] {
                                                if (self) self->selectAction(i);
                                            });
                                        }};
        }
        QWidget *segments = aiSettingsSegments(choices, QStringLiteral("ai-prompt-config-group-tab-bar-") + _spec.title);
        auto *holder = new QWidget;
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(16, 8, 16, 0);
        holderLayout->addWidget(segments);
        _segments = holder;
        _layout->insertWidget(0, holder);
    }

    QPixmap before;
    // The picture has to be taken before the old content is removed below. A hidden view or one
    // without content gives none, and the fade is skipped.
    if (crossFade && _scroll->widget() && isVisible()) before = _scroll->viewport()->grab();
    const int scrolled = crossFade ? 0 : _scroll->verticalScrollBar()->value();
    QWidget *focused = QApplication::focusWidget();
    // Focus is remembered by object name, since the focused widget itself is about to be deleted.
    // Controls in the tabs need stable, unique names for the focus to return to them.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();

    QWidget *content = nullptr;
    if (_spec.isService) {
        QList<QWidget *> children;
        if (!_spec.summary.isEmpty()) children << groupSummaryCard(_spec.summary);
        if (_buildService) children << _buildService();
        content = aiSettingsColumn(children);
    } else if (_spec.actions.size() == 1) {
        content = _buildTab(_spec.actions.first(), {});
    } else if (!_spec.actions.isEmpty()) {
        const AiActionTabSpec &action = _spec.actions.at(_selectedActionIndex);
        // This action has only an information tab, so it bypasses the page's tab builder; the
        // holder takes the key as object name, as _buildActionTab does for the others.
        if (action.actionKey == QLatin1String("wholeBookOverview")) {
            content = wholeBookAnalysisInfoTab();
            auto *holder = aiSettingsColumn({content});
            holder->setObjectName(action.actionKey);
            content = holder;
        } else {
            content = _buildTab(action, _spec.summary);
        }
    }
    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(16, 12, 16, 16);
    if (content) paddedLayout->addWidget(content);
    paddedLayout->addStretch(1);
    padded->setAutoFillBackground(false);

    // takeWidget gives up ownership first, because setWidget would delete the old content on the
    // spot, and a refresh can come from a signal of a control inside it. deleteLater waits until
    // that signal has returned.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(padded);
    if (!focusName.isEmpty()) {
        if (auto *again = padded->findChild<QWidget *>(focusName)) again->setFocus(Qt::OtherFocusReason);
    }
    const QPointer<QScrollArea> scroll(_scroll);
    // The scroll bar clamps to its current range, which may not cover the new content yet. A saved
    // position of 400 can therefore be cut short here, and the queued second call sets it again
    // once pending layout work has had a chance to run.
    padded->adjustSize();
    _scroll->verticalScrollBar()->setValue(scrolled);
    QTimer::singleShot(0, _scroll, [scroll, scrolled] {
        if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });

    if (!before.isNull()) {
        // The old content fades out over the new one.
        auto *overlay = new QLabel(_scroll);
        overlay->setPixmap(before);
        overlay->setGeometry(_scroll->viewport()->geometry());
        // The overlay only shows the old picture; clicks during the 180 ms go through to the new
        // content.
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *effect = new QGraphicsOpacityEffect(overlay);
        overlay->setGraphicsEffect(effect);
        overlay->show();
        auto *fade = new QPropertyAnimation(effect, "opacity", overlay);
        fade->setObjectName(QStringLiteral("ai-prompt-config-cross-fade"));
        fade->setDuration(180);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        // The effect and the animation are children of the overlay, so deleting it removes them
        // too.
        connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
        fade->start();
    }
}

// ---------------------------------------------------------------- page

AiPromptConfigPage::AiPromptConfigPage(std::shared_ptr<AiPromptConfigStore> store, int initialGroupIndex,
                                       QHash<int, int> initialActionIndexByGroup, QWidget *parent)
    : QWidget(parent), _store(std::move(store)), _initialGroupIndex(initialGroupIndex),
      _initialActionIndexByGroup(std::move(initialActionIndexByGroup)) {
    setObjectName(QStringLiteral("ai-prompt-config-page"));
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _state.writingPreferences = AiWritingPreferences{};
    _state.titlePreferences = ChapterTitleGenerationPreferences{};
    // Started by _setState while a mouse button is down. It looks every 30 ms whether the button
    // is up and then redraws once with the newest state, however many edits came in between.
    _refreshTimer.setInterval(30);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
        _refreshTimer.stop();
        _refreshContent();
    });
    _buildLoading();
    // Texts and colours are fixed when the widgets are built, so a language or theme change needs
    // a full rebuild. While loading there is no frame to rebuild: it is first made after the load,
    // in the language and theme of that moment.
    connectRetranslate(this, [this] {
        if (!_loading) _buildReady();
    });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (!_loading) _buildReady();
    });
    detachTask(this, _loadAll(), promptConfigSource);
}

AiPromptConfigPage::~AiPromptConfigPage() = default;

// Built anew on each call, so the titles are in the current language. The position of a group is
// its identity elsewhere: initial indexes, tab names and the restored selections all use it, so
// reordering the groups changes what a caller's index opens. The action keys select cards and
// recipes and must not be translated.
QList<AiActionGroupSpec> AiPromptConfigPage::_buildSettingGroups() {
    const auto action = [](const char *key, const char *label, const char *description, const char *help) {
        AiActionTabSpec spec{QString::fromLatin1(key), aiSettingsText(label), aiSettingsText(description), std::nullopt};
        if (help) spec.helpText = aiSettingsText(help);
        return spec;
    };
    return {
        {aiSettingsText("aiPromptGroupService"), aiSettingsText("aiPromptGroupServiceSummary"), {}, true},
        {aiSettingsText("aiPromptGroupAnalysis"),
         aiSettingsText("aiPromptGroupAnalysisSummary"),
         {action("analyzeChapter", "aiPromptActionAnalyzeChapterLabel", "aiPromptActionAnalyzeChapterDescription",
                 "aiPromptActionAnalyzeChapterHelper"),
          action("wholeBookOverview", "i18nWholeBookLabel", "i18nWholeBookDescription", nullptr)},
         false},
        {aiSettingsText("aiPromptGroupEditor"),
         aiSettingsText("aiPromptGroupEditorSummary"),
         {action("continueWriting", "aiPromptActionContinueWritingLabel", "aiPromptActionContinueWritingDescription",
                 "aiPromptActionContinueWritingHelper"),
          action("nextHint", "aiPromptActionNextHintLabel", "aiPromptActionNextHintDescription",
                 "aiPromptActionNextHintHelper"),
          action("expand", "aiPromptActionExpandSelectionLabel", "aiPromptActionExpandSelectionDescription", nullptr),
          action("condense", "aiPromptActionCondenseSelectionLabel", "aiPromptActionCondenseSelectionDescription", nullptr),
          action("polish", "aiPromptActionPolishSelectionLabel", "aiPromptActionPolishSelectionDescription",
                 "aiPromptActionPolishSelectionHelper")},
         false},
        {aiSettingsText("aiPromptGroupChapterProse"),
         {},
         {action("writeChapter", "aiPromptActionWriteChapterLabel", "aiPromptActionWriteChapterDescription",
                 "aiPromptActionWriteChapterHelper")},
         false},
        {aiSettingsText("aiPromptGroupTitle"),
         {},
         {action("generateChapterTitle", "aiPromptActionGenerateChapterTitleLabel",
                 "aiPromptActionGenerateChapterTitleDescription", "aiPromptActionGenerateChapterTitleHelper")},
         false},
        {aiSettingsText("aiPromptGroupCover"),
         {},
         {action("generateCover", "aiPromptActionGenerateCoverLabel", "aiPromptActionGenerateCoverDescription",
                 "aiPromptActionGenerateCoverHelper")},
         false},
    };
}

// With 5 actions, -1 gives 0 and 9 gives 4. A group without actions gives 0, which is not a valid
// position, so refresh tests for an empty list before using the index.
int AiPromptConfigPage::_clampActionIndex(int index, int actionCount) {
    if (actionCount <= 0) return 0;
    return std::clamp(index, 0, actionCount - 1);
}

QString AiPromptConfigPage::resultReviewSubtitle(const QString &hint) {
    return appText(MessageKeys::aiPromptResultReviewSubtitle, {{QStringLiteral("hint"), hint}});
}

// Returns a changed copy and leaves the given map alone. An action without a stored recipe starts
// from its defaults, so the other sources keep their default settings instead of vanishing when
// one is edited.
AiAssistRecipeMap AiPromptConfigPage::withSource(const AiAssistRecipeMap &recipes, const QString &actionKey,
                                                 AiSourceGroup group, const QString &sourceKey,
                                                 const ContextBlockConfig &config) {
    const AiAssistContextRecipe recipe = recipes.find(actionKey).value_or(AiAssistContextRecipe::defaultsFor(actionKey));
    ContextSourceMap content = recipe.contentSources;
    ContextSourceMap graph = recipe.graphSources;
    ContextSourceMap &target = group == AiSourceGroup::graph ? graph : content;
    const auto existing = std::find_if(target.begin(), target.end(), [&](const auto &entry) { return entry.first == sourceKey; });
    // A known source is replaced where it stands and a new one goes to the end, so editing does
    // not shuffle the order.
    if (existing != target.end()) existing->second = config;
    else target.append({sourceKey, config});
    AiAssistRecipeMap next = recipes;
    next.put(recipe.copyWith({.contentSources = content, .graphSources = graph}));
    return next;
}

AiAssistRecipeMap AiPromptConfigPage::withSelectionWindow(const AiAssistRecipeMap &recipes, const QString &actionKey,
                                                          const AiSelectionContextWindow &window) {
    const AiAssistContextRecipe recipe = recipes.find(actionKey).value_or(AiAssistContextRecipe::defaultsFor(actionKey));
    AiAssistRecipeMap next = recipes;
    next.put(recipe.copyWith({.selectionWindow = window}));
    return next;
}

// Defaults are only handed out here, not stored: an action without an entry gets one in the map
// with its first edit.
AiAssistContextRecipe AiPromptConfigPage::_recipeFor(const QString &actionKey) const {
    return _state.recipes.find(actionKey).value_or(AiAssistContextRecipe::defaultsFor(actionKey));
}

void AiPromptConfigPage::_updateSource(const QString &actionKey, AiSourceGroup group, const QString &sourceKey,
                                       const ContextBlockConfig &config) {
    AiPromptConfigWorkingCopy next = _state;
    next.recipes = withSource(_state.recipes, actionKey, group, sourceKey, config);
    _setState(std::move(next));
}

void AiPromptConfigPage::_updateSelectionWindow(const QString &actionKey, const AiSelectionContextWindow &window) {
    AiPromptConfigWorkingCopy next = _state;
    next.recipes = withSelectionWindow(_state.recipes, actionKey, window);
    _setState(std::move(next));
}

int AiPromptConfigPage::currentGroupIndex() const { return _shownGroup; }

void AiPromptConfigPage::selectGroup(int index) {
    if (index < 0 || index >= _groupViews.size()) return;
    _shownGroup = index;
    // A click has already toggled the checkable tab, and a click on the open group would leave it
    // unchecked; setting each tab by hand restores the state in which one is checked.
    for (int i = 0; i < _groupTabs.size(); ++i) _groupTabs.at(i)->setChecked(i == index);
    _stack->setCurrentIndex(index);
    // Edits redraw only the shown group, so another group can be out of date when it is opened and
    // is refreshed on the way in.
    _groupViews.at(index)->refresh();
}

// Reads the settings one after another into a local copy and publishes them in one step at the
// end. If a load throws or is overtaken, _state stays as it was, so it holds no mix of old and new
// values.
UiTask<> AiPromptConfigPage::_loadAll() {
    // Each load takes a new generation. After each wait the number is compared again: if this load
    // took 1 and another has taken 2 meanwhile, this one stops and leaves the result to the later
    // one.
    const quint64 generation = _generation.next();
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    const auto current = [this, generation] { return _generation.isCurrent(generation); };
    AiPromptConfigWorkingCopy loaded;
    const AiAssistRecipesRead recipes = co_await store->loadAssistRecipesWithReport();
    if (!current()) co_return;
    loaded.recipes = recipes.recipes;
    loaded.fellBackActionIds = recipes.fellBackActionIds;
    loaded.storedRecipesUnreadable = recipes.storedValueUnreadable;
    loaded.titlePreferences = co_await store->loadChapterTitlePreferences();
    if (!current()) co_return;
    loaded.aiEnabled = co_await store->loadAiEnabled();
    if (!current()) co_return;
    loaded.qualityTier = co_await store->loadQualityTier();
    if (!current()) co_return;
    loaded.resultReview = co_await store->loadAiResultReviewEnabled();
    if (!current()) co_return;
    loaded.writingPreferences = co_await store->loadWritingPreferences();
    if (!current()) co_return;
    _state = std::move(loaded);
    if (_loading) {
        _loading = false;
        _buildReady();
    } else {
        _refreshContent();
    }
}

void AiPromptConfigPage::_setState(AiPromptConfigWorkingCopy state) {
    // The state is taken over at once even if the redraw waits, so a save or a further edit in
    // between works with the newest values.
    _state = std::move(state);
    // A drag (the title length handles) keeps its widgets until the button is let go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        if (!_refreshTimer.isActive()) _refreshTimer.start();
        return;
    }
    _refreshContent();
}

// Either the whole stored value was unreadable or single actions fell back. The answer drives both
// the banner and the question before saving, so the two agree.
bool AiPromptConfigPage::_hasUnreadableRecipes() const {
    return _state.storedRecipesUnreadable || !_state.fellBackActionIds.isEmpty();
}

QString AiPromptConfigPage::_unreadableText() const {
    QString actions;
    // The whole-value case wins and names all actions at once. Otherwise ids become labels, so
    // "expand" shows as its translated name, while an id in no group is shown as it is.
    if (_state.storedRecipesUnreadable) {
        actions = aiSettingsText("aiPromptAllActions");
    } else {
        QHash<QString, QString> labels;
        for (const AiActionGroupSpec &group : _buildSettingGroups()) {
            for (const AiActionTabSpec &action : group.actions) labels.insert(action.actionKey, action.label);
        }
        QStringList names;
        for (const QString &id : _state.fellBackActionIds) names << labels.value(id, id);
        actions = names.join(appText(MessageKeys::aiFlowListSeparator));
    }
    return appText(QStringLiteral("aiPromptUnreadableBanner"), {{QStringLiteral("actions"), actions}});
}

void AiPromptConfigPage::_buildLoading() {
    if (_body) _body->deleteLater();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ai-prompt-config-loading"));
    auto *layout = new QVBoxLayout(body);
    auto *ring = new SharedProgressRing(28, aiSettingsPanelColors().accent, body);
    ring->setObjectName(QStringLiteral("ai-prompt-config-progress"));
    layout->addStretch(1);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch(1);
    _body = body;
    _layout->addWidget(body);
}

// Replaces the whole page frame, for the first build as well as for later ones. What the author
// sees must survive that: the chosen action of each group, the shown group and the busy state are
// read from the old views or from members and applied to the new frame.
void AiPromptConfigPage::_buildReady() {
    QList<int> selections;
    // Read before the old body goes, because the views that know the selections belong to it.
    for (AiSettingsGroupView *view : std::as_const(_groupViews)) selections << view->selectedActionIndex();
    const bool firstBuild = _groupViews.isEmpty();
    if (_body) {
        // Out of the tree at once, so nothing finds the old frame any more.
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    // The old tabs and views are deleted with the old body; pointers left in these lists would
    // dangle.
    _groupTabs.clear();
    _groupViews.clear();

    const SharedPanelColors colors = aiSettingsPanelColors();
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ai-prompt-config-ready"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar.
    auto *bar = new QWidget(body);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 16, 4);
    barRow->setSpacing(8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("ai-prompt-config-back"));
    const QString backLabel = aiSettingsText("appRouteStandInBack");
    back->setToolTip(backLabel);
    back->setAccessibleName(backLabel);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(back, QStringLiteral("back"), [back] { return SharedSchemeColors::of(back).onSurface; }, 22);
    connect(back, &QToolButton::clicked, this, [this] {
        if (AppRouter *router = AppRouter::of(this)) {
            // Goes back where there is a page to go back to and otherwise opens the settings, as
            // when this page was opened directly.
            if (!router->canPop() || !router->maybePop()) router->goNamed(QStringLiteral("settings"));
        }
    });
    barRow->addWidget(back);
    auto *title = new QLabel(aiSettingsText("aiPromptPageTitle"), bar);
    title->setObjectName(QStringLiteral("ai-prompt-config-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    layout->addWidget(bar);

    // Group tabs.
    const QList<AiActionGroupSpec> groups = _buildSettingGroups();
    auto *tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("ai-prompt-config-top-level-tab-bar"));
    // Wraps rather than scrolls: every group stays in sight in a narrow panel.
    auto *tabRow = new SharedWrapLayout(0, 0, tabs);
    // The unchecked tab has a transparent border of the same 2 px, so the text does not jump when
    // the accent line appears.
    const QString tabStyle =
        QStringLiteral("QToolButton { border: none; border-bottom: 2px solid transparent; padding: 8px 9px; color: %1; }"
                       "QToolButton:checked { border-bottom: 2px solid %2; color: %2; font-weight: 600; }")
            .arg(AppColors::css(colors.mutedText), AppColors::css(colors.accent));
    for (int i = 0; i < groups.size(); ++i) {
        auto *tab = new QToolButton(tabs);
        tab->setObjectName(QStringLiteral("ai-prompt-config-group-tab-") + QString::number(i));
        tab->setText(groups.at(i).title);
        tab->setAccessibleName(groups.at(i).title);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setStyleSheet(tabStyle);
        tab->setFont(sharedTextFont(SharedTextRole::bodyMedium));
        connect(tab, &QToolButton::clicked, this, [this, i] {
            // Queued, so the click is finished before the content is rebuilt; with the page as
            // context object the call is dropped if the page goes first.
            QTimer::singleShot(0, this, [this, i] { selectGroup(i); });
        });
        tabRow->addWidget(tab);
        _groupTabs << tab;
    }
    auto *tabHolder = new QWidget(body);
    auto *tabHolderLayout = new QVBoxLayout(tabHolder);
    tabHolderLayout->setContentsMargins(8, 0, 8, 0);
    tabHolderLayout->addWidget(tabs);
    layout->addWidget(tabHolder);
    layout->addWidget(aiSettingsDivider());

    // Unreadable stored recipes.
    if (_hasUnreadableRecipes()) layout->addWidget(_unreadableBanner());

    _stack = new QStackedWidget(body);
    // The old body is detached on a rebuild and waits for its own deletion, so a view in it can
    // still exist when the page is gone. The callbacks then give an empty widget instead of
    // touching the page.
    const QPointer<AiPromptConfigPage> self(this);
    for (int i = 0; i < groups.size(); ++i) {
        const int initial = _initialActionIndexByGroup.value(i, 0);
        auto *view = new AiSettingsGroupView(
            groups.at(i), initial,
            [self](const AiActionTabSpec &action, const QString &summary) -> QWidget * {
                return self ? self->_buildActionTab(action, summary) : new QWidget;
            },
            [self]() -> QWidget * { return self ? self->_serviceSection() : new QWidget; }, _stack);
        view->setObjectName(QStringLiteral("ai-prompt-config-group-") + QString::number(i));
        // On a rebuild the earlier choice replaces the initial one. The view has no content yet at
        // this point, so there is no old picture and no fade.
        if (!firstBuild && i < selections.size()) view->selectAction(selections.at(i));
        _stack->addWidget(view);
        _groupViews << view;
    }
    layout->addWidget(_stack, 1);
    layout->addWidget(_bottomToolbar());

    _body = body;
    _layout->addWidget(body);
    // The initial index counts only for the first build and is clamped, so 9 opens the last of the
    // six groups, index 5; afterwards the group the author was in is kept.
    const int shown = firstBuild ? std::clamp(_initialGroupIndex, 0, int(groups.size()) - 1) : _shownGroup;
    selectGroup(shown);
    // The toolbar's new buttons start enabled. After a rebuild in the middle of a save, as on a
    // theme change, they would otherwise look ready for a second one.
    _setBusy(_busy);
}

void AiPromptConfigPage::_refreshContent() {
    if (_loading || _groupViews.isEmpty()) return;
    // The banner comes and goes with the state; the rest of the frame stays.
    const bool bannerShown = _body && _body->findChild<QWidget *>(QStringLiteral("ai-prompt-config-unreadable-banner"));
    if (bannerShown != _hasUnreadableRecipes()) {
        _buildReady();
        return;
    }
    _groupViews.at(_shownGroup)->refresh();
}

QWidget *AiPromptConfigPage::_unreadableBanner() {
    const AppTheme &theme = ThemeService::instance()->theme();
    auto *banner = new QLabel(_unreadableText());
    banner->setObjectName(QStringLiteral("ai-prompt-config-unreadable-banner"));
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setFont(sharedTextFont(SharedTextRole::bodySmall, 600));
    banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-left: 3px solid %3; padding: 10px 16px; }")
                              .arg(AppColors::css(AppColors::atAlpha(theme.tokens.warning, 0.16)),
                                   AppColors::css(theme.scheme.onSurface), AppColors::css(theme.tokens.warning)));
    return banner;
}

// Puts a tab together from top to bottom: group summary, overview, the editor-only cards, the
// action's own preferences and the budget. The key becomes the object name of the tab, while the
// title and cover actions go without a budget card.
QWidget *AiPromptConfigPage::_buildActionTab(const AiActionTabSpec &action, const QString &summary) {
    const QString &key = action.actionKey;
    QList<QWidget *> children;
    if (!summary.isEmpty()) children << groupSummaryCard(summary);
    children << actionOverviewCard(action);
    if (editorActions().contains(key)) {
        children << _editorLeadSection(key);
        const QPointer<AiPromptConfigPage> self(this);
        children << editorSourcesCard(key, _recipeFor(key), [self](const QString &actionKey, AiSourceGroup group,
                                                                   const QString &sourceKey, const ContextBlockConfig &config) {
            if (self) self->_updateSource(actionKey, group, sourceKey, config);
        });
    }
    children << _outputPreferencesSection(key);
    if (key != QLatin1String("generateChapterTitle") && key != QLatin1String("generateCover")) {
        children << recipeBudgetCard(_recipeFor(key));
    }
    QWidget *tab = aiSettingsColumn(children);
    tab->setObjectName(key);
    return tab;
}

QWidget *AiPromptConfigPage::_serviceSection() {
    const QPointer<AiPromptConfigPage> self(this);
    // Copies the state at the moment of the tap, not the one the rows were built with, so edits
    // made since then are kept. Each switch changes one field of that copy.
    const auto change = [self](const std::function<void(AiPromptConfigWorkingCopy &)> &edit) {
        if (!self) return;
        AiPromptConfigWorkingCopy next = self->_state;
        edit(next);
        self->_setState(std::move(next));
    };
    QWidget *rows = aiSettingsColumn(
        {aiSettingsSwitchRow(aiSettingsText("aiPromptEnableAiTitle"), aiSettingsText("aiPromptEnableAiHint"), _state.aiEnabled,
                             [change](bool on) { change([on](auto &state) { state.aiEnabled = on; }); },
                             QStringLiteral("ai-enabled-switch")),
         aiSettingsSwitchRow(aiSettingsText("aiPromptResultReviewTitle"),
                             resultReviewSubtitle(aiSettingsText("aiPromptResultReviewHint")), _state.resultReview,
                             [change](bool on) { change([on](auto &state) { state.resultReview = on; }); },
                             QStringLiteral("ai-result-review-switch")),
         aiSettingsSwitchRow(aiSettingsText("aiQualityAdvancedTitle"), aiSettingsText("aiQualityAdvancedHint"),
                             _state.qualityTier == AiPromptConfigStore::advancedTier,
                             [change](bool on) {
                                 change([on](auto &state) {
                                     // Two named tiers stand behind the switch; a stored value
                                     // other than the advanced one shows as off, and is replaced
                                     // only when the switch is moved.
                                     state.qualityTier = on ? AiPromptConfigStore::advancedTier : AiPromptConfigStore::standardTier;
                                 });
                             },
                             QStringLiteral("ai-quality-tier-switch"))},
        16);
    return settingsCard(aiSettingsText("aiPromptServiceTitle"), rows, QStringLiteral("ai-prompt-service-card"));
}

QWidget *AiPromptConfigPage::_editorLeadSection(const QString &actionKey) {
    if (!editorActions().contains(actionKey)) return nullptr;
    const QPointer<AiPromptConfigPage> self(this);
    return selectionWindowCard(actionKey, _recipeFor(actionKey).effectiveSelectionWindow(),
                               [self](const QString &key, const AiSelectionContextWindow &window) {
                                    if (self) self->_updateSelectionWindow(key, window);
                                });
}

// Picks the cards by action key and gives null for a key without a branch, so a new action with
// preferences needs one here. Editor keys are tested first and share the writing defaults card.
QWidget *AiPromptConfigPage::_outputPreferencesSection(const QString &actionKey) {
    const QPointer<AiPromptConfigPage> self(this);
    const AiSourceUpdater updater = [self](const QString &key, AiSourceGroup group, const QString &sourceKey,
                                           const ContextBlockConfig &config) {
        if (self) self->_updateSource(key, group, sourceKey, config);
    };
    const auto replaceTitle = [self](const ChapterTitleGenerationPreferences &next) {
        if (!self) return;
        AiPromptConfigWorkingCopy state = self->_state;
        state.titlePreferences = next;
        self->_setState(std::move(state));
    };
    if (editorActions().contains(actionKey)) {
        return AiWritingPreferencesCard::build(
            _state.writingPreferences, actionKey,
            [](const QString &title, QWidget *content) {
                return settingsCard(title, content, QStringLiteral("ai-writing-defaults-card"));
            },
            [self](const AiWritingPreferences &next) {
                if (!self) return;
                AiPromptConfigWorkingCopy state = self->_state;
                state.writingPreferences = next;
                self->_setState(std::move(state));
            });
    }
    if (actionKey == QLatin1String("analyzeChapter")) return chapterAnalysisSourcesCard(actionKey, _recipeFor(actionKey), updater);
    if (actionKey == QLatin1String("writeChapter")) return chapterProseSourcesCard(actionKey, _recipeFor(actionKey), updater);
    if (actionKey == QLatin1String("generateChapterTitle")) {
        // The cards show this copy, but the callbacks for length, keywords and spoiler level start
        // from the page's state at the time of the change. While a mouse button is held the cards
        // are not rebuilt, and starting from the old copy would undo edits made in the meantime.
        const ChapterTitleGenerationPreferences current = _state.titlePreferences;
        return aiSettingsColumn({titleContextCard(current, replaceTitle),
                       titlePreferencesCard(
                           current,
                           [self, replaceTitle](qint64 min, qint64 max) {
                               if (self) replaceTitle(self->_state.titlePreferences.copyWith({.minLength = min, .maxLength = max}));
                           },
                           [self, replaceTitle](bool keep) {
                               if (self) replaceTitle(self->_state.titlePreferences.copyWith({.keepOriginalKeywords = keep}));
                           },
                           [self, replaceTitle](const QString &level) {
                               if (self) replaceTitle(self->_state.titlePreferences.copyWith({.spoilerLevel = level}));
                           })});
    }
    if (actionKey == QLatin1String("generateCover")) return aiSettingsColumn({coverContextCard(), coverParametersCard()});
    return nullptr;
}

QWidget *AiPromptConfigPage::_bottomToolbar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("ai-prompt-config-toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 14);
    row->setSpacing(12);
    const SharedSchemeColors scheme = SharedSchemeColors::current();
    // The members are pointed at the new buttons on each rebuild, so _setBusy does not reach for
    // buttons of a deleted frame.
    _resetButton = new QPushButton(aiSettingsText("aiPromptResetAction"), bar);
    _resetButton->setObjectName(QStringLiteral("ai-prompt-reset"));
    _resetButton->setAccessibleName(_resetButton->text());
    _resetButton->setProperty("appButton", QStringLiteral("outlined"));
    _resetButton->setIcon(sharedLineIcon(QStringLiteral("restart"), scheme.primary, 18));
    _resetButton->setCursor(Qt::PointingHandCursor);
    _saveButton = new QPushButton(aiSettingsText("aiPromptSaveAction"), bar);
    _saveButton->setObjectName(QStringLiteral("ai-prompt-save"));
    _saveButton->setAccessibleName(_saveButton->text());
    _saveButton->setProperty("appButton", QStringLiteral("filled"));
    _saveButton->setIcon(sharedLineIcon(QStringLiteral("save"), scheme.onPrimary, 18));
    _saveButton->setCursor(Qt::PointingHandCursor);
    connect(_resetButton, &QPushButton::clicked, this, [this] { detachTask(this, _resetRecipes(), promptConfigSource); });
    connect(_saveButton, &QPushButton::clicked, this, [this] { detachTask(this, _saveAll(), promptConfigSource); });
    row->addWidget(_resetButton, 1);
    row->addWidget(_saveButton, 2);
    return bar;
}

void AiPromptConfigPage::_setBusy(bool busy) {
    _busy = busy;
    if (_saveButton) _saveButton->setEnabled(!busy);
    if (_resetButton) _resetButton->setEnabled(!busy);
}

// Writes a snapshot of the working copy to the store. Busy covers the confirmation as well as the
// write, so a second click cannot start another run; cancelling, failing and succeeding each clear
// it again, or both buttons would stay disabled.
UiTask<> AiPromptConfigPage::_saveAll() {
    if (_loading || _busy) co_return;
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    _setBusy(true);
    if (_hasUnreadableRecipes()) {
        // The stored recipes that could not be read would be replaced: the author decides.
        const bool confirmed = co_await libraryConfirmAction(this, aiSettingsText("aiPromptSaveAction"), _unreadableText(),
                                                             aiSettingsText("aiPromptSaveAction"),
                                                             QStringLiteral("ai-prompt-save-confirm"));
        if (!confirmed) {
            _setBusy(false);
            co_return;
        }
    }
    // Taken after the question, so the values written are those at the moment of confirming. Edits
    // made during the write change _state but not this snapshot; they stay on the page for the
    // next save.
    const AiPromptConfigWorkingCopy saved = _state;
    AiPromptSettings settings;
    settings.aiEnabled = saved.aiEnabled;
    settings.qualityTier = saved.qualityTier;
    settings.resultReviewEnabled = saved.resultReview;
    settings.writingPreferences = saved.writingPreferences;
    settings.recipes = saved.recipes;
    settings.titlePreferences = saved.titlePreferences;
    bool failed = false;
    try {
        QCoro::Task<> written = store->saveAllSettings(settings);
        co_await std::move(written);
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, promptConfigSource);
        failed = true;
    }
    _setBusy(false);
    if (failed) {
        AppSnackBar::show(this, aiSettingsText("aiPromptSaveFailed"));
        co_return;
    }
    if (_hasUnreadableRecipes()) {
        // What could not be read is replaced now.
        AiPromptConfigWorkingCopy next = _state;
        // The copy being changed comes from _state, not from the snapshot, to keep edits made
        // during the write. Clearing both marks makes _setState rebuild the frame without the
        // banner.
        next.fellBackActionIds.clear();
        next.storedRecipesUnreadable = false;
        _setState(std::move(next));
    }
    AppSnackBar::show(this, aiSettingsText("aiPromptSettingsSaved"), std::chrono::milliseconds(1000));
}

// Has the store reset all settings, not just the recipes, once the author has agreed, then loads
// again so the page shows what the store now gives. Unsaved edits are lost with that load; after a
// refusal or a failed reset they stay.
UiTask<> AiPromptConfigPage::_resetRecipes() {
    if (_loading || _busy) co_return;
    const std::shared_ptr<AiPromptConfigStore> store = _store;
    _setBusy(true);
    const bool confirmed = co_await libraryConfirmAction(this, aiSettingsText("aiPromptResetAction"), aiSettingsText("aiPromptResetConfirm"),
                                                         aiSettingsText("aiPromptResetAction"),
                                                         QStringLiteral("ai-prompt-reset-confirm"));
    if (!confirmed) {
        _setBusy(false);
        co_return;
    }
    bool failed = false;
    try {
        QCoro::Task<> written = store->resetAllSettings();
        co_await std::move(written);
    } catch (...) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, promptConfigSource);
        failed = true;
    }
    if (failed) {
        _setBusy(false);
        AppSnackBar::show(this, aiSettingsText("aiPromptSaveFailed"));
        co_return;
    }
    // _loadAll takes the next generation, so its number is before + 1. With 3 here the reload is
    // 4; if the counter has moved on to 5 by the end, another load decides what is shown and the
    // success message is left out.
    const quint64 before = _generation.current();
    co_await _loadAll();
    // Busy lasts through the reload, so a save cannot write the old copy back over the reset
    // store.
    _setBusy(false);
    // A later load took over; its own result stands.
    if (!_generation.isCurrent(before + 1)) co_return;
    AppSnackBar::show(this, aiSettingsText("aiPromptSettingsReset"));
}

} // namespace inkvale
