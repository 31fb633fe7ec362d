/*
 * Shows the events of one lane as cards and lets the user add, edit and delete them. _reload
 * raises _generation and starts _load; _show then picks the list, the empty message or the
 * not-found message and lays out the cards in batches. Adding, editing and a confirmed deletion
 * end in another _reload, so the cards come from freshly loaded data and are not patched in place.
 * _generation keeps late loads and late card batches of an earlier round from touching the current
 * one.
 */
#include "features/library/presentation/library_bond_events_page.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_bond_page_support.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/library/presentation/library_widgets.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/bond_graph_format.h"
#include "features/story/graph/story_graph_sheet_support.h"
#include "features/story/presentation/record_origin_badge.h"
#include "features/story/presentation/story_character_visuals.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr int firstCardBatch = 24;
constexpr int laterCardBatch = 100;

// Reads the colours at the moment of the call, which is why the card calls it again whenever the
// theme changes.
void styleCard(SharedInkBox *card) {
    const SharedSchemeColors colors = SharedSchemeColors::of(card);
    card->setLook(colors.surfaceContainerLow, colors.outlineVariant, 12);
}

// Awaits a new event's edit as plain work: the event is removed again unless its page saved
// it, even when the events page went meanwhile.
QCoro::Task<> removeUnlessSaved(std::shared_ptr<StoryRepository> repository, QString eventId,
                                UiTask<std::optional<bool>> editing) {
    // Repository, id and task are parameters taken by value, so they live in this coroutine and
    // need nothing from the page. An OwnerGone leaves saved empty, which counts as not saved.
    std::optional<bool> saved;
    try {
        saved = co_await std::move(editing);
    } catch (const OwnerGone &) {
    }
    // Compared with true rather than tested for a value: an empty answer and false both remove the
    // event, and true alone keeps it.
    if (saved != true) co_await repository->deleteGraphNode(eventId);
}

} // namespace

// ---------------------------------------------------------------- card

LibraryBondEventCard::LibraryBondEventCard(const StoryGraphNode &event, QWidget *parent)
    : SharedInkBox(parent), _event(event) {
    setObjectName(QStringLiteral("library-bond-event-card"));
    setTappable(true);
    setLongPressable(true);
    // Lets the card take the focus by click and by Tab; without it keyPressEvent would get no
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(event.label);
    styleCard(this);
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { styleCard(this); });

    const Json payload = StoryGraphSheetSupport::decodePayload(event.payloadJson);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    _title = new SharedText(event.label, sharedTextFont(SharedTextRole::titleSmall, 700), QColor(), 2, this);
    _title->setObjectName(QStringLiteral("library-bond-event-title"));
    _title->setColorSource([this] { return SharedSchemeColors::of(this).onSurface; });
    top->addWidget(_title, 1);
    _badge = new RecordOriginBadge(storyRecordIsAi(payload), this);
    top->addWidget(_badge, 0, Qt::AlignTop);
    column->addLayout(top);
    _detail = new SharedText(detailLine(payload), sharedTextFont(SharedTextRole::bodySmall), QColor(), 4, this);
    _detail->setObjectName(QStringLiteral("library-bond-event-detail"));
    _detail->setColorSource([this] { return SharedSchemeColors::of(this).onSurfaceVariant; });
    // A hidden widget takes no room in the layout, so a card without details has no gap under its
    // title.
    _detail->setVisible(!_detail->text().isEmpty());
    column->addWidget(_detail);
    // Long press and context menu end in the same signal, so the page handles both in one place.
    connect(this, &SharedInkBox::longPressed, this, &LibraryBondEventCard::actionsRequested);
}

// Joins the trimmed, non-empty texts in the order of the keys. "Rivals" and "They part" give
// "Rivals · They part"; with a blank change the line is "They part" with no separator, and with
// both blank it is empty.
QString LibraryBondEventCard::detailLine(const Json &payload) {
    QStringList parts;
    for (const char *key : {"relationshipChange", "description"}) {
        const QString text = TextRules::trim(bond::text(payload, key).value_or(QString()));
        if (!text.isEmpty()) parts << text;
    }
    return parts.join(QStringLiteral(" · "));
}

void LibraryBondEventCard::contextMenuEvent(QContextMenuEvent *event) {
    // Accepting the event keeps it from going on to the parent widgets.
    event->accept();
    emit actionsRequested();
}

// Return, Enter and Space act like a tap on the focused card; other keys go on to the base class.
void LibraryBondEventCard::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        emit tapped();
        return;
    default:
        SharedInkBox::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------- page

LibraryBondEventsPage::LibraryBondEventsPage(std::shared_ptr<StoryRepository> repository, QString workId,
                                             QString graphId, QString laneId, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _graphId(std::move(graphId)),
      _laneId(std::move(laneId)) {
    setObjectName(QStringLiteral("library-bond-events-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QHBoxLayout *barRow = nullptr;
    QWidget *bar = libraryRouteTopBar(this, QStringLiteral("library-bond-events-back"), barRow);
    _titleLabel = new SharedText(QString(), sharedTextFont(SharedTextRole::titleLarge), QColor(), 1, bar);
    _titleLabel->setObjectName(QStringLiteral("library-bond-events-title"));
    _titleLabel->setColorSource([this] { return SharedSchemeColors::of(this).onSurface; });
    // The title's own width is ignored, so a long lane title gets the space that is left and
    // cannot push the add button out of the bar.
    _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(_titleLabel, 1);
    _addButton = new QToolButton(bar);
    _addButton->setObjectName(QStringLiteral("library-bond-events-add"));
    _addButton->setAutoRaise(true);
    sharedBindLineIcon(_addButton, QStringLiteral("add"), [this] { return SharedSchemeColors::of(this).onSurface; }, 24);
    // Offered once the lane is known to belong to this work's graph.
    _addButton->hide();
    connect(_addButton, &QToolButton::clicked, this, [this] { libraryRunBondFlow(this, _addEvent()); });
    barRow->addWidget(_addButton);
    outer->addWidget(bar);

    // One stack holds the spinner, a message label and the scrolling list; _setViewState chooses
    // between them.
    _body = new QStackedWidget(this);
    _loading = libraryBondSpinner(_body);
    _body->addWidget(_loading);
    _message = libraryBondMessage(QString(), _body);
    _message->setObjectName(QStringLiteral("library-bond-events-message"));
    _body->addWidget(_message);
    _scroll = new QScrollArea(_body);
    _scroll->setObjectName(QStringLiteral("library-bond-events-list"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _body->addWidget(_scroll);
    outer->addWidget(_body, 1);

    connectRetranslate(this, [this] { _retitle(); });
    // Comes last because it uses the stack, the title and the message built above.
    _reload();
}

// Loads the lane and puts its label in the title as soon as it is known. When no lane is found,
// the title stays as it was.
UiTask<LibraryBondLaneScope> LibraryBondEventsPage::_loadBundle() {
    LibraryBondLaneScope scope = co_await LibraryBondLaneScope::load(_repository, _workId, _graphId, _laneId);
    if (scope.lane) {
        _laneTitle = scope.lane->label;
        _retitle();
    }
    co_return scope;
}

// Each call makes a new generation. If load 1 is still waiting when load 2 starts, load 1 later
// finds 1 against 2 and ends without showing anything or emitting loaded.
void LibraryBondEventsPage::_reload() {
    _setViewState(ViewState::loading);
    libraryRunBondFlow(this, _load(++_generation));
}

UiTask<> LibraryBondEventsPage::_load(quint64 generation) {
    const LibraryBondLaneScope scope = co_await _loadBundle();
    // Only the newest load is shown.
    if (generation != _generation) co_return;
    _show(scope);
    emit loaded();
}

// Replaces the whole content with the given scope. The add button follows _laneFound, so it is
// offered for an empty lane but not for a missing one.
void LibraryBondEventsPage::_show(const LibraryBondLaneScope &scope) {
    _laneFound = scope.laneFound();
    _addButton->setVisible(_laneFound);
    // The old content owns the cards and the layout behind _list, so these references are dropped
    // when it goes.
    _cards.clear();
    _pending.clear();
    // takeWidget hands the old content to the caller, which has to delete it. Deletion waits for
    // the event loop, so a card still handling an event is not destroyed under it.
    if (QWidget *old = _scroll->takeWidget()) old->deleteLater();
    _list = nullptr;
    if (!_laneFound) {
        _setViewState(ViewState::notFound);
        return;
    }
    const QList<StoryGraphNode> events = scope.laneEvents();
    if (events.isEmpty()) {
        _setViewState(ViewState::empty);
        return;
    }
    auto *content = new QWidget;
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(16, 12, 16, 24);
    _list->setSpacing(8);
    // The stretch stays the last item and takes the spare height, which keeps a few cards at the
    // top instead of spreading them out.
    _list->addStretch(1);
    _scroll->setWidget(content);
    _pending = events;
    // The first batch is in place before the list becomes visible.
    _appendCards(_generation, firstCardBatch);
    _setViewState(ViewState::list);
}

// Moves up to count events from _pending into cards and books another turn while some are left. A
// lane of 130 events gets 24 cards at once, then 100, then 6.
void LibraryBondEventsPage::_appendCards(quint64 generation, int count) {
    // A batch booked before a reload carries an older number and stops here, so its cards do not
    // end up in the new list.
    if (generation != _generation || !_list) return;
    QWidget *content = _scroll->widget();
    for (int i = 0; i < count && !_pending.isEmpty(); ++i) {
        const StoryGraphNode event = _pending.takeFirst();
        auto *card = new LibraryBondEventCard(event, content);
        const QPointer<LibraryBondEventCard> guard(card);
        // The handlers hold their own copy of the event, which does not depend on the card or on
        // _pending.
        connect(card, &SharedInkBox::tapped, this, [this, event] { libraryRunBondFlow(this, _editEvent(event)); });
        connect(card, &LibraryBondEventCard::actionsRequested, this, [this, guard, event] {
            if (guard) _showEventActions(guard, event);
        });
        // Inserted just before the stretch: with the stretch alone count is 1 and the card goes to
        // index 0, the next one to index 1, so the order of the events is kept.
        _list->insertWidget(_list->count() - 1, card);
        _cards << card;
    }
    // A long lane shows its first screenful at once and the rest over the next turns of the
    // event loop.
    if (!_pending.isEmpty()) {
        // With the page as context, a booked batch is dropped when the page is destroyed.
        QTimer::singleShot(0, this, [this, generation] { _appendCards(generation, laterCardBatch); });
    }
}

void LibraryBondEventsPage::_setViewState(ViewState state) {
    _viewState = state;
    switch (state) {
    case ViewState::loading: _body->setCurrentWidget(_loading); break;
    case ViewState::list: _body->setCurrentWidget(_scroll); break;
    case ViewState::empty:
    case ViewState::notFound: _body->setCurrentWidget(_message); break;
    }
    // Runs after _viewState has changed, because _retitle chooses the message by it. Empty and not
    // found share one label and differ in that text.
    _retitle();
}

// Sets every text that depends on the language, the lane or the view state, and so is called when
// any of these changes. An empty lane label falls back to the general title. The message is left
// alone while the spinner or the list covers it.
void LibraryBondEventsPage::_retitle() {
    const LibraryBondPageTexts texts = LibraryBondPageTexts::current();
    _titleLabel->setText(_laneTitle.isEmpty() ? texts.eventsTitle() : _laneTitle);
    _titleLabel->setAccessibleName(_titleLabel->text());
    _addButton->setToolTip(texts.addEvent());
    _addButton->setAccessibleName(texts.addEvent());
    if (_viewState == ViewState::empty) _message->setText(texts.noEvents());
    if (_viewState == ViewState::notFound) _message->setText(texts.relationshipNotFound());
}

// Stores the new event first, because the edit page finds its event by id, and opens that page on
// it. Leaving the page without saving takes the event out again.
UiTask<> LibraryBondEventsPage::_addEvent() {
    if (!_laneFound) co_return;
    // The new event is removed again unless its page saves it, even when this page has gone
    // meanwhile: the rest of the flow needs only the repository.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString title = appText(MessageKeys::bondNewEventTitle);
    // Captures the repository and not the page, so it can still run after the page is gone.
    const auto removeAdded = [repository](const StoryGraphNode &added) { return repository->deleteGraphNode(added.id); };
    const StoryGraphNode added = co_await heldFor(
        this, repository->addBondEventNode(_laneId, _graphId, _workId, QStringLiteral("manual"), title), removeAdded);
    // The edit is passed on as a task instead of being awaited here, so that an OwnerGone from it
    // lands in the try block of removeUnlessSaved.
    co_await removeUnlessSaved(repository, added.id, _openEventEdit(added));
    _reload();
}

// Takes the event by value, since the reload deletes the card that started the edit. The answer is
// not looked at: the list is loaded again whether or not the edit was saved.
UiTask<> LibraryBondEventsPage::_editEvent(StoryGraphNode event) {
    co_await _openEventEdit(std::move(event));
    _reload();
}

// Opens the edit page and waits for it to close. The result is true after a save and empty when
// there is no router or the page closed without an answer.
UiTask<std::optional<bool>> LibraryBondEventsPage::_openEventEdit(StoryGraphNode event) {
    AppRouter *router = AppRouter::of(this);
    if (!router) co_return std::nullopt;
    // Only ids travel in the route; the edit page loads the event itself and does not use this
    // copy.
    const QHash<QString, QString> path = {{QStringLiteral("workId"), _workId},
                                          {QStringLiteral("graphId"), _graphId},
                                          {QStringLiteral("laneId"), _laneId},
                                          {QStringLiteral("eventId"), event.id}};
    const QString route = QStringLiteral("library-bond-event-edit");
    QCoro::Task<std::optional<QVariant>> pushed = AppRouteResult::pushNamed(router, route, path);
    const std::optional<QVariant> answer = co_await std::move(pushed);
    // Two forms of no answer are covered: no value at all, and a value holding an invalid
    // QVariant, which toBool would turn into false.
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return answer->toBool();
}

// Asks first and deletes on a yes. After a no, nothing is written and the list is not loaded
// again.
UiTask<> LibraryBondEventsPage::_deleteEvent(StoryGraphNode event) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const LibraryBondPageTexts texts = LibraryBondPageTexts::current();
    const QString title = texts.deleteEvent();
    const QString body = texts.deleteBody(event.label);
    const QString confirm = texts.deleteAction();
    const QString cancel = texts.cancel();
    const QString key = QStringLiteral("library-bond-event-delete");
    QCoro::Task<bool> asking = libraryConfirmAction(this, title, body, confirm, key, cancel);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) co_return;
    co_await repository->deleteGraphNode(event.id);
    _reload();
}

// Opens a menu at the card's top left corner. popup returns at once, so the handlers run after
// this method has ended and hold copies of the event instead of the reference.
void LibraryBondEventsPage::_showEventActions(QWidget *card, const StoryGraphNode &event) {
    const LibraryBondPageTexts texts = LibraryBondPageTexts::current();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("library-bond-event-menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; max-height: 48px; padding: 0 20px 0 12px; }"));
    const QColor ink = SharedSchemeColors::of(this).onSurface;
    QAction *edit = menu->addAction(sharedLineIcon(QStringLiteral("pencil"), ink, 20), texts.editEvent());
    edit->setObjectName(QStringLiteral("edit"));
    QAction *remove = menu->addAction(sharedLineIcon(QStringLiteral("delete"), ink, 20), texts.deleteEvent());
    remove->setObjectName(QStringLiteral("delete"));
    const QPointer<LibraryBondEventsPage> self(this);
    // Dismissing the menu runs nothing; a page gone meanwhile runs nothing either.
    connect(edit, &QAction::triggered, this, [self, event] {
        if (self) libraryRunBondFlow(self, self->_editEvent(event));
    });
    connect(remove, &QAction::triggered, this, [self, event] {
        if (self) libraryRunBondFlow(self, self->_deleteEvent(event));
    });
    // The menu is used once and removes itself. It hides before the chosen action fires, and it
    // owns the actions, so its deletion is put off to the event loop.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Over the pressed card.
    menu->popup(card->mapToGlobal(QPoint(0, 0)));
}

} // namespace inkvale
