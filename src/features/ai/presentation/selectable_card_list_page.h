#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/ai/presentation/ai_review_support.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

// A page of cards that loads its rows, shows loading, failure, empty or the list, and lets
// the author select cards for a batch action: the AI inbox and the analysis history. Pushed,
// it has its own app bar (back, title, selection toggle); embedded, only a row with the
// toggle. A rebuild keeps the scroll position and gives the keyboard back to the card (and
// the control in it) that had it.
class SelectableCardListPage : public QWidget {
public:
    bool busy() const { return _busy; }
    bool selectionMode() const { return _selectionMode; }
    const QStringList &selection() const { return _selection; }
    // The title of the pushed form's app bar; empty when embedded.
    QString title() const;
    QToolButton *selectionToggle() const { return _selectionToggle; }
    void setSelectionMode(bool on);

protected:
    struct Names {
        QString page;
        QString title;
        QString selectionToggle;
        // Names the page's detached loads in the task log.
        QString taskSource;
    };
    // `onClose` (pushed form) adds a back button to the app bar.
    SelectableCardListPage(const Names &names, bool embedded, std::function<void()> onClose, QWidget *parent);

    // The app bar's row: a pushed page adds its own controls after the toggle.
    QHBoxLayout *appBar() const { return _appBar; }

    // Starts a load without waiting; a load still running is ignored when it ends.
    void reload();
    // The same, waiting for it; the selection ends first unless asked to keep it.
    UiTask<> reloadAndWait(bool keepSelection);
    // A load's end: false when a newer load or a closed page owns what is shown.
    bool isCurrentLoad(quint64 generation) const { return _generation.isCurrent(generation); }
    // Shows the rows just stored, or `error` instead.
    void finishLoad(std::optional<QString> error);
    void toggleSelection(const QString &id);
    void rebuild();

    // Reads the rows and, when still current, stores them and calls finishLoad.
    virtual UiTask<> load(quint64 generation) = 0;
    // The title while selecting or not, and the toggle's tooltip.
    virtual QString titleText() const = 0;
    virtual QString selectionToggleTip() const = 0;
    // The body for the current state; sets the page's scroll area when it has one.
    virtual QWidget *buildBody() = 0;
    // The batch row under the list while cards are selected; null for none.
    virtual QWidget *buildActionRow() = 0;
    // The id of the card `widget` is, if it is one.
    virtual std::optional<QString> cardIdOf(QWidget *widget) const = 0;
    // Gives the keyboard back after a rebuild: the object name of the widget that had it and
    // the card it was in ("" when in none).
    virtual void restoreFocus(const QString &focusName, const QString &focusCard) = 0;

    const bool _embedded;
    const std::function<void()> _onClose;
    bool _loaded = false;
    std::optional<QString> _loadError;
    QStringList _selection;
    bool _selectionMode = false;
    bool _busy = false;

    QVBoxLayout *_column = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_selectionToggle = nullptr;
    QPointer<QWidget> _body;
    QPointer<QWidget> _actionRow;
    QPointer<QScrollArea> _scroll;

private:
    void _updateFrame();

    QString _taskSource;
    QHBoxLayout *_appBar = nullptr;
    AppGeneration _generation;
};

// ---- Inline, so that the page adds no source file of its own.
inline SelectableCardListPage::SelectableCardListPage(const Names &names, bool embedded, std::function<void()> onClose,
                                               QWidget *parent)
    : QWidget(parent), _embedded(embedded), _onClose(std::move(onClose)), _taskSource(names.taskSource) {
    setObjectName(names.page);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(embedded ? 0 : 16, embedded ? 0 : 8, embedded ? 0 : 16, embedded ? 0 : 16);
    _column->setSpacing(8);

    _appBar = new QHBoxLayout;
    _appBar->setSpacing(4);
    if (!embedded) {
        if (_onClose) {
            auto *back = new SharedAppBarBackButton([this] { _onClose(); }, std::nullopt, this);
            back->setAccessibleName(back->toolTip());
            _appBar->addWidget(back);
        }
        _title = aiReviewLabel(QString(), this, false);
        _title->setObjectName(names.title);
        aiReviewFont(_title, 1.3, true);
        _appBar->addWidget(_title, 1);
    } else {
        _appBar->addStretch(1);
    }
    _selectionToggle = new QToolButton(this);
    _selectionToggle->setObjectName(names.selectionToggle);
    _selectionToggle->setAutoRaise(true);
    _selectionToggle->setCursor(Qt::PointingHandCursor);
    connect(_selectionToggle, &QToolButton::clicked, this, [this] { setSelectionMode(!_selectionMode); });
    _appBar->addWidget(_selectionToggle);
    _column->addLayout(_appBar);
}

inline QString SelectableCardListPage::title() const { return _title ? _title->text() : QString(); }

inline void SelectableCardListPage::setSelectionMode(bool on) {
    _selectionMode = on;
    if (!on) _selection.clear();
    rebuild();
}

inline void SelectableCardListPage::reload() {
    const quint64 generation = _generation.next();
    _loaded = false;
    rebuild();
    detachTask(this, load(generation), _taskSource);
}

inline UiTask<> SelectableCardListPage::reloadAndWait(bool keepSelection) {
    if (!keepSelection) {
        _selection.clear();
        _selectionMode = false;
    }
    const quint64 generation = _generation.next();
    _loaded = false;
    rebuild();
    co_await load(generation);
}

inline void SelectableCardListPage::finishLoad(std::optional<QString> error) {
    _loaded = true;
    _loadError = std::move(error);
    rebuild();
}

inline void SelectableCardListPage::toggleSelection(const QString &id) {
    if (!_selection.removeOne(id)) _selection.append(id);
    rebuild();
}

inline void SelectableCardListPage::rebuild() {
    // Where the keyboard was, so a rebuilt card gets it back.
    QString focusName;
    QString focusCard;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focusName = focused->objectName();
        for (QWidget *up = focused; up && up != this; up = up->parentWidget()) {
            if (const std::optional<QString> id = cardIdOf(up)) {
                focusCard = *id;
                break;
            }
        }
    }
    const int scrolled = _scroll ? _scroll->verticalScrollBar()->value() : 0;

    _updateFrame();
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    if (_actionRow) {
        _actionRow->hide();
        _actionRow->deleteLater();
    }
    _body = buildBody();
    _column->insertWidget(1, _body, 1);
    if (_selectionMode && !_selection.isEmpty()) {
        if (QWidget *row = buildActionRow()) {
            _column->addWidget(row);
            _actionRow = row;
        }
    }

    if (_scroll && scrolled > 0) {
        const QPointer<QScrollArea> scroll = _scroll;
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
    restoreFocus(focusName, focusCard);
}

inline void SelectableCardListPage::_updateFrame() {
    if (_title) _title->setText(titleText());
    const QString tip = selectionToggleTip();
    if (_selectionToggle->toolTip() != tip || _selectionToggle->icon().isNull()) {
        _selectionToggle->setToolTip(tip);
        _selectionToggle->setAccessibleName(tip);
        _selectionToggle->setIcon(sharedLineIcon(_selectionMode ? QStringLiteral("close") : QStringLiteral("checkCircle"),
                                                 aiReviewMutedColor(), 22));
        _selectionToggle->setIconSize(QSize(22, 22));
    }
}

} // namespace inkvale
