/*
 * Builds the editor's AI writing entries, as a scrollable list of cards and as slash commands, and
 * runs the action behind them. Both front ends take their entries from the one list in items() and
 * end in runAction, a coroutine started detached from the click or from a timer. runAction first
 * captures anchors in the text, then opens the AI panel, and writes the panel's result through a
 * plan built from those anchors. The plan is shared with the panel's scope callback, so the scope
 * picked last decides where the result goes. The editor and the widgets are held by weak pointers,
 * because they may go away while the panel is open.
 */
#include "features/editor/presentation/novel_ai_menu.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/domain/ai_writing_action_definition.h"
#include "features/editor/domain/editor_ai_text_anchor.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_ai_result_writer.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr QLatin1StringView novelAiTaskSource{"novel-ai-menu"};

// The message is dropped when the widget it should appear on no longer exists, since the action
// may outlive the page that started it.
void showAiMenuMessage(const QPointer<QWidget> &context, const QString &text) {
    if (context) AppSnackBar::show(context, text);
}

// One stretch of text a rewrite can work on, tied to the scope that names it in the panel. The
// anchor is taken before the panel opens, so it describes the text as it was when the action
// started.
struct CapturedRange {
    AiPanelInputScope scope;
    EditorAiTextAnchor anchor;
};

} // namespace

// Rewrites replace existing text and so need a source range; the other actions work from the
// caret. runAction, the scope badge and the choice of plan all depend on this split.
bool NovelAiMenuItem::isRewrite() const {
    return type == AiFunctionType::expand || type == AiFunctionType::condense || type == AiFunctionType::polish;
}

QString NovelAiMenuItem::label() const { return appText(labelKey); }

QString NovelAiMenuItem::description() const { return appText(descriptionKey); }

QStringList NovelAiMenuItem::keywords() const {
    return {appTextIn(QStringLiteral("zh"), labelKey), appTextIn(QStringLiteral("en"), labelKey)};
}

const QList<NovelAiMenuItem> &NovelAiMenu::items() {
    namespace K = MessageKeys;
    // Built once and kept for the life of the program, so references handed out by items() and
    // itemFor() stay valid, even across a coroutine's suspension. The entries hold message keys
    // rather than texts, so label() and description() look the text up anew on each call.
    static const QList<NovelAiMenuItem> list = {
        {AiFunctionType::nextHint, QStringLiteral("autoAwesome"), K::novelAiMenuNextHint, K::novelAiMenuNextHintDescription},
        {AiFunctionType::continueWriting, QStringLiteral("chevronRight"), K::novelAiMenuContinue,
         K::novelAiMenuContinueDescription},
        {AiFunctionType::polish, QStringLiteral("paintRoller"), K::novelAiMenuPolish, K::novelAiMenuPolishDescription},
        {AiFunctionType::expand, QStringLiteral("fullscreen"), K::novelAiMenuExpand, K::novelAiMenuExpandDescription},
        {AiFunctionType::condense, QStringLiteral("closeFullscreen"), K::novelAiMenuCondense,
         K::novelAiMenuCondenseDescription},
    };
    return list;
}

const NovelAiMenuItem &NovelAiMenu::itemFor(AiFunctionType type) {
    for (const NovelAiMenuItem &item : items()) {
        if (item.type == type) return item;
    }
    // A type that is not in the list gets the first entry, the next hint, so the order of the list
    // matters here as well as on screen.
    return items().first();
}

// The setup comes by value because the coroutine goes on after its caller has returned. Each early
// co_return leaves the document as it was.
QCoro::Task<> NovelAiMenu::runAction(NovelAiMenuSetup setup, QPointer<QWidget> context, AiFunctionType type) {
    const NovelAiMenuItem &item = itemFor(type);
    const QString label = item.label();
    if (!setup.isAiAvailable()) {
        showAiMenuMessage(context, appText(MessageKeys::aiPromptBackendUnavailable));
        co_return;
    }
    QPointer<EditorState> state = setup.editorState;
    if (!state || state->isDisposed()) co_return;

    auto ranges = std::make_shared<QList<CapturedRange>>();
    // Past the branches below exactly one of these two holds a value: the range for a rewrite, the
    // caret otherwise. The dereferences further down rely on that.
    std::optional<EditorAiTextAnchor> initial;
    std::optional<EditorAiTextAnchor> caret;
    if (item.isRewrite()) {
        // The capture order is also the order of the choices in the panel, and the step that drops
        // a duplicate expects the selection first and the paragraph second. A scope that yields no
        // anchor is left out.
        for (const AiPanelInputScope scope :
             {AiPanelInputScope::selection, AiPanelInputScope::paragraph, AiPanelInputScope::chapter}) {
            if (auto anchor = EditorAiTextAnchor::capture(setup.chapterId, *state, scope)) {
                ranges->append({scope, *anchor});
            }
        }
        // A selection of one whole paragraph is that paragraph: one choice, not two alike.
        const auto sameRange = [](const EditorAiTextAnchor &a, const EditorAiTextAnchor &b) {
            return a.path == b.path && a.startOffset == b.startOffset && a.endOffset == b.endOffset;
        };
        // Example: in a paragraph of 12 characters selected from 0 to 12, both anchors have the
        // same path and the offsets 0 and 12, so the selection goes and the paragraph stays.
        if (ranges->size() >= 2 && ranges->at(0).scope == AiPanelInputScope::selection &&
            ranges->at(1).scope == AiPanelInputScope::paragraph && sameRange(ranges->at(0).anchor, ranges->at(1).anchor)) {
            ranges->removeFirst();
        }
        const auto &selection = state->selection();
        // Looks at the remaining ranges as well as the selection itself, because the selection's
        // entry may just have been removed as a duplicate; the paragraph is then preferred.
        const bool selects = selection && !selection->isCollapsed() &&
                             std::any_of(ranges->cbegin(), ranges->cend(), [](const CapturedRange &range) {
                                 return range.scope == AiPanelInputScope::selection;
                             });
        const AiPanelInputScope preferred = selects ? AiPanelInputScope::selection : AiPanelInputScope::paragraph;
        for (const CapturedRange &range : std::as_const(*ranges)) {
            if (range.scope == preferred) initial = range.anchor;
        }
        // If the preferred scope could not be captured, the first one that could takes its place,
        // for example the chapter when it is the only one left.
        if (!initial && !ranges->isEmpty()) initial = ranges->first().anchor;
        // A rewrite without source text has nothing to send, so it ends here with a message naming
        // the action, before the panel opens.
        if (!initial || initial->sourceText.isEmpty()) {
            showAiMenuMessage(context, appText(MessageKeys::aiWritingSourceRequired, {{QStringLiteral("action"), label}}));
            co_return;
        }
    } else {
        caret = EditorAiTextAnchor::captureCaret(setup.chapterId, *state);
        if (!caret) {
            showAiMenuMessage(context, appText(MessageKeys::aiWritingCaretRequired));
            co_return;
        }
    }

    // Two levels of pointer on purpose: the outer one is shared by this coroutine and the scope
    // callback, the inner one is replaced when the scope changes. The coroutine reads the inner
    // one only after the panel has closed, and so sees the last choice.
    auto plan = std::make_shared<std::shared_ptr<EditorAiApplyPlan>>();
    if (item.isRewrite()) {
        *plan = std::make_shared<EditorAiApplyPlan>(EditorAiApplyPlan::forReplacement(*initial));
    } else {
        // The apply mode comes from the action's specification and tells the plan how the text
        // goes in at the caret. Only modes other than replaceRange can be turned into an insertion
        // plan here.
        const AiWritingApplyMode mode = AiWritingActionSpec::forAction(type).applyMode;
        if (mode != AiWritingApplyMode::replaceRange) {
            *plan = std::make_shared<EditorAiApplyPlan>(EditorAiApplyPlan::forInsertion(*caret, mode));
        }
    }

    AiPanelRequest request;
    request.chapterId = setup.chapterId;
    request.context = context;
    request.storyRepository = setup.storyRepository;
    request.type = type;
    request.workId = setup.workId;
    request.selectionLocalContext = (item.isRewrite() ? *initial : *caret).localContext();
    if (item.isRewrite()) {
        request.selectedText = initial->sourceText;
        // Each captured range travels with its own text and surroundings, so the panel can switch
        // scope without going back to the editor.
        for (const CapturedRange &range : std::as_const(*ranges)) {
            request.inputTargets.append({range.scope, range.anchor.sourceText, range.anchor.localContext()});
        }
    }
    // Drops the current plan first, then builds one for the range with the chosen scope. A scope
    // that was never captured therefore leaves no plan, rather than one that still points at the
    // former range.
    request.onInputScopeChanged = [plan, ranges](AiPanelInputScope scope) {
        plan->reset();
        for (const CapturedRange &range : std::as_const(*ranges)) {
            if (range.scope == scope) *plan = std::make_shared<EditorAiApplyPlan>(EditorAiApplyPlan::forReplacement(range.anchor));
        }
    };

    const std::shared_ptr<AiPanelLauncher> launcher = setup.launcher;
    QCoro::Task<std::optional<QString>> panel = launcher->showAiPanel(std::move(request));
    const std::optional<QString> result = co_await std::move(panel);
    // An absent or empty result means there is nothing to write. The editor is checked again
    // because it may have been destroyed while the coroutine was waiting for the panel.
    if (!result || result->isEmpty() || !state) co_return;
    EditorAiResultWriter writer(state, setup.chapterId, context, context);
    QCoro::Task<EditorAiWriteStatus> written = writer.write(label, *plan, *result);
    co_await std::move(written);
}

// Labels, keywords and availability are read while the list is built, so an entry does not follow
// a later change of language or of the backend. The view, in contrast, is asked for only when an
// entry is chosen.
QList<EditorSlashMenuItem> NovelAiMenu::desktopSlashItems(NovelAiMenuSetup setup, std::function<BlockEditorView *()> view) {
    QList<EditorSlashMenuItem> list;
    for (const NovelAiMenuItem &item : items()) {
        EditorSlashMenuItem slash;
        slash.id = QStringLiteral("ai.") + memberName(item.type);
        slash.label = item.label();
        if (!setup.isAiAvailable()) {
            slash.enabled = false;
            slash.disabledReason = appText(MessageKeys::aiPromptBackendUnavailable);
        }
        slash.keywords = item.keywords();
        const QString icon = item.icon;
        slash.icon = [icon](bool highlighted) {
            return sharedLineIcon(icon, QColor(highlighted ? highlightedIconColor : iconColor), 18);
        };
        const AiFunctionType type = item.type;
        slash.build = [setup, view, type](EditorTransaction &, const TextPosition &) {
            BlockEditorView *target = view ? view() : nullptr;
            EditorState *state = target ? target->editorState() : nullptr;
            if (!target || !state || !state->selection()) return;
            if (!state->document().nodeAt(state->selection()->start.path)) return;
            // Taken before the timer is set and carried along by the closures, so the hold on the
            // focus spans the gap between the menu and the action.
            auto guard = std::make_shared<KeepFocusGuard>(target->keepFocusCounter());
            const QPointer<BlockEditorView> context(target);
            NovelAiMenuSetup run = setup;
            // The action works on the view that is current at this moment, whatever editor the
            // given setup named.
            run.editorState = state;
            // After the frame: the slash and its filter are gone by then.
            QTimer::singleShot(0, target, [context, run, type, guard]() mutable {
                // The view or its editor may have gone between the choice and this later turn of
                // the event loop.
                if (!context || !run.editorState || run.editorState->isDisposed()) return;
                // The lambda is a coroutine, so all it needs comes in as parameters, which are
                // copied into the coroutine's frame. Captures would live in the closure, which is
                // gone once the timer's callback returns.
                auto action = [](NovelAiMenuSetup setup, QPointer<QWidget> where, AiFunctionType type,
                                 std::shared_ptr<KeepFocusGuard> guard) -> QCoro::Task<> {
                    QCoro::Task<> task = NovelAiMenu::runAction(std::move(setup), where, type);
                    co_await std::move(task);
                    // Reached only when the action has finished, whichever way it ended by
                    // returning, so the focus is held while the panel is open.
                    guard->release();
                };
                detachTask(action(run, QPointer<QWidget>(context.data()), type, guard), novelAiTaskSource);
            });
        };
        list << slash;
    }
    return list;
}

namespace {

// A card whose height follows its laid-out texts: a wrapped description takes the lines it
// needs instead of being cut.
class NovelAiCard final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // A push button works out its size from its own text and icon, and a card has neither. Its
    // labels sit in a layout, so the layout has to supply the sizes.
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override {
        return layout() ? layout()->totalMinimumSize() : QPushButton::minimumSizeHint();
    }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // The minimum height still counts: with a minimum of 64, texts needing 50 give a card of 64
    // and texts needing 90 give one of 90.
    int heightForWidth(int width) const override {
        return layout() ? std::max(minimumHeight(), layout()->totalHeightForWidth(width))
                        : QPushButton::heightForWidth(width);
    }
};

} // namespace

NovelAiMenu::NovelAiMenu(NovelAiMenuSetup setup, QWidget *parent) : QFrame(parent), _setup(std::move(setup)) {
    setObjectName(QStringLiteral("novel-ai-menu"));
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("novel-ai-menu-scroll-view"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    // Read once for all cards. When AI is unavailable, each card is disabled and shows the reason
    // in place of its description.
    const bool available = _setup.isAiAvailable();
    const QString unavailable = appText(MessageKeys::aiPromptBackendUnavailable);
    for (const NovelAiMenuItem &item : items()) {
        auto *card = new NovelAiCard(list);
        card->setObjectName(QStringLiteral("novel-ai-card-") + memberName(item.type));
        card->setAccessibleName(item.label());
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(64);
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        card->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px; "
                                           "text-align: left; }"
                                           "QPushButton:hover { background: %3; }")
                                .arg(scheme.surfaceContainerLow.name(), scheme.outlineVariant.name(),
                                     scheme.surfaceContainerHigh.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto *icon = new QLabel(card);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(scheme.primaryContainer.name()));
        icon->setPixmap(sharedLineIcon(item.icon, scheme.primary, 22).pixmap(22, 22));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        auto *title = new QLabel(item.label(), card);
        title->setObjectName(QStringLiteral("novel-ai-card-label"));
        QFont bold = title->font();
        bold.setWeight(QFont::DemiBold);
        title->setFont(bold);
        titleRow->addWidget(title);
        if (item.isRewrite()) {
            auto *badge = new QLabel(appText(MessageKeys::aiWritingScopeBadge), card);
            badge->setObjectName(QStringLiteral("novel-ai-card-badge"));
            badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 6px;")
                                     .arg(scheme.secondaryContainer.name(), scheme.onSecondaryContainer.name()));
            QFont small = badge->font();
            // Fonts here may be sized in pixels or in points.
            if (small.pointSizeF() > 0) {
                // A font sized in pixels reports a point size of -1, hence the two branches.
                // Example: 10 points become 8, and 13 pixels become 10 because 10.4 is cut to a
                // whole number.
                small.setPointSizeF(small.pointSizeF() * 0.8);
            } else if (small.pixelSize() > 0) {
                small.setPixelSize(std::max(1, int(small.pixelSize() * 0.8)));
            }
            badge->setFont(small);
            titleRow->addWidget(badge);
        }
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        auto *description = new QLabel(available ? item.description() : unavailable, card);
        description->setObjectName(QStringLiteral("novel-ai-card-description"));
        description->setWordWrap(true);
        description->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant.name()));
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto *chevron = new QLabel(card);
        chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), scheme.onSurfaceVariant, 18).pixmap(18, 18));
        row->addWidget(chevron);
        // The labels cover most of the card, so they let the mouse through and hover and clicks
        // reach the button below.
        for (QLabel *label : {icon, title, description, chevron}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!available) {
            card->setEnabled(false);
            card->setToolTip(unavailable);
        }
        const AiFunctionType type = item.type;
        connect(card, &QPushButton::clicked, this, [this, type] {
            // The panel opens over the page: the host may close this menu once an action is chosen.
            const QPointer<QWidget> context(window());
            emit actionChosen(type);
            // runAction gets its own copy of the setup, so the running action does not depend on
            // this menu's member.
            detachTask(runAction(_setup, context, type), novelAiTaskSource);
        });
        layout->addWidget(card);
    }
    layout->addStretch(1);
    // Handed over once its layout is filled; the scroll area then owns the list and, through it,
    // the cards.
    scroll->setWidget(list);
}

} // namespace inkvale
