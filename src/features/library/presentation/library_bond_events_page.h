#pragma once

#include "app/platform/ui_task.h"
#include "features/library/application/library_bond_lane_scope.h"
#include "shared/presentation/shared_ink_box.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class RecordOriginBadge;
class SharedText;
class StoryRepository;

// One event of the lane: its title with the origin badge, and below it what changed and what
// happened. Tap opens it; a long press, a right click or the menu key asks for its actions.
class LibraryBondEventCard : public SharedInkBox {
    Q_OBJECT
public:
    LibraryBondEventCard(const StoryGraphNode &event, QWidget *parent = nullptr);

    const StoryGraphNode &event() const { return _event; }
    SharedText *titleText() const { return _title; }
    RecordOriginBadge *badge() const { return _badge; }
    // Hidden when the event has neither a change nor a description.
    SharedText *detailText() const { return _detail; }

    // " · " between the trimmed relationship change and description, each when not empty.
    static QString detailLine(const Json &payload);

signals:
    void actionsRequested();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    StoryGraphNode _event;
    SharedText *_title;
    RecordOriginBadge *_badge;
    SharedText *_detail;
};

// The events of one relationship lane on a page of its own: listed by sort order, added
// (kept only when saved on the event page), opened and deleted.
class LibraryBondEventsPage : public QWidget {
    Q_OBJECT
public:
    enum class ViewState { loading, empty, list, notFound };

    LibraryBondEventsPage(std::shared_ptr<StoryRepository> repository, QString workId, QString graphId,
                          QString laneId, QWidget *parent = nullptr);

    ViewState viewState() const { return _viewState; }
    QString laneTitle() const { return _laneTitle; }
    // One line, cut with an ellipsis.
    SharedText *titleLabel() const { return _titleLabel; }
    QToolButton *addButton() const { return _addButton; }
    // The cards built so far: a long lane gets the rest over the next turns of the event loop.
    QList<LibraryBondEventCard *> cards() const { return _cards; }

    UiTask<LibraryBondLaneScope> _loadBundle();
    void _reload();
    UiTask<> _addEvent();
    UiTask<> _editEvent(StoryGraphNode event);
    UiTask<std::optional<bool>> _openEventEdit(StoryGraphNode event);
    UiTask<> _deleteEvent(StoryGraphNode event);
    void _showEventActions(QWidget *card, const StoryGraphNode &event);

signals:
    // Every load, the first and each reload, once its result is shown.
    void loaded();

private:
    UiTask<> _load(quint64 generation);
    void _show(const LibraryBondLaneScope &scope);
    void _appendCards(quint64 generation, int count);
    void _setViewState(ViewState state);
    void _retitle();

    std::shared_ptr<StoryRepository> _repository;
    QString _workId;
    QString _graphId;
    QString _laneId;
    QString _laneTitle;
    ViewState _viewState = ViewState::loading;
    quint64 _generation = 0;
    bool _laneFound = false;

    SharedText *_titleLabel;
    QToolButton *_addButton;
    QStackedWidget *_body;
    QWidget *_loading;
    QLabel *_message;
    QScrollArea *_scroll;
    QVBoxLayout *_list = nullptr;
    QList<LibraryBondEventCard *> _cards;
    // Events whose cards are still to be built.
    QList<StoryGraphNode> _pending;
};

} // namespace inkvale
