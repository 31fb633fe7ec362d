/*
 * Puts two kinds of notice at the bottom of a window: a timed label whose text is replaced in
 * place, and a persistent bar that works through a queue. Each is a direct child of the window and
 * is found again by its object name, so the static entry points keep no list of windows. Both get
 * their position from restingBottom, which reads the toolbars registered with markBottomBar, and
 * work it out again when the window resizes. A persistent notice enters the queue through
 * showPersistent and leaves it through _advance or _drop.
 */
#include "app/shell/app_snack_bar.h"

#include "l10n/localization_runtime.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace inkvale {

namespace {

const int bottomMargin = 24;

// The pages' bottom toolbars, found without walking every widget of a window at each notice.
QList<QPointer<QWidget>> &bottomBars() {
    static QList<QPointer<QWidget>> bars;
    return bars;
}

// The bottom edge a notice of this width, centred in the window, rests on: above every shown
// bottom toolbar under it, so the notice never covers its controls.
int restingBottom(const QWidget *window, int width) {
    int bottom = window->height() - bottomMargin;
    const int left = (window->width() - width) / 2;
    const int right = left + width;
    // The loop below dereferences each pointer unchecked, so toolbars that were destroyed have to
    // go first.
    bottomBars().removeIf([](const QPointer<QWidget> &bar) { return bar.isNull(); });
    for (const QPointer<QWidget> &bar : bottomBars()) {
        if (bar->window() != window || !bar->isVisible()) continue;
        const QRect at(bar->mapTo(window, QPoint()), bar->size());
        // In an 800 by 600 window a 560 wide notice spans x 120 to 680 and starts from bottom 576.
        // A toolbar at y 550 to 599 overlaps that span and raises it to 542; one ending at y 500
        // lies above 576 - 48 = 528 and is ignored.
        if (at.right() < left || at.left() > right || at.bottom() < bottom - 2 * bottomMargin) continue;
        bottom = std::min(bottom, at.top() - 8);
    }
    return bottom;
}

// The waiting notices of one window; the first is on screen until its action or close is used.
class AppPersistentSnackBar : public QFrame {
public:
    struct Entry {
        QString text;
        QString actionText;
        std::function<void()> onAction;
        QPointer<const QObject> owner;
        // Zero until enqueue assigns one; ids then run from 1 and are not reused within a bar.
        quint64 id = 0;
    };

    explicit AppPersistentSnackBar(QWidget *window)
        : QFrame(window), _text(new QLabel(this)), _action(new QPushButton(this)), _close(new QToolButton(this)) {
        setObjectName(QStringLiteral("appPersistentSnackBar"));
        setStyleSheet(QStringLiteral("QFrame#appPersistentSnackBar { background: rgba(32, 32, 32, 235); border-radius: 8px; }"
                                     " QFrame#appPersistentSnackBar QLabel { color: white; }"
                                     " QFrame#appPersistentSnackBar QPushButton { color: #ffd58a; border: none;"
                                     " font-weight: bold; padding: 4px 8px; }"
                                     " QFrame#appPersistentSnackBar QToolButton { color: white; border: none; }"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 8, 8);
        _text->setObjectName(QStringLiteral("appPersistentSnackBarText"));
        _text->setTextFormat(Qt::PlainText);
        _text->setWordWrap(true);
        row->addWidget(_text, 1);
        _action->setObjectName(QStringLiteral("appPersistentSnackBarAction"));
        row->addWidget(_action);
        _close->setObjectName(QStringLiteral("appPersistentSnackBarClose"));
        _close->setText(QStringLiteral("✕"));
        const QString closeText = appText(QStringLiteral("close"));
        _close->setToolTip(closeText);
        _close->setAccessibleName(closeText);
        row->addWidget(_close);
        connect(_action, &QPushButton::clicked, this, [this] { _advance(true); });
        connect(_close, &QToolButton::clicked, this, [this] { _advance(false); });
        window->installEventFilter(this);
    }

    void enqueue(Entry entry) {
        entry.id = ++_lastId;
        // The id stands for the entry because its index shifts as the queue moves, and the
        // QPointer is already null when destroyed is emitted. If the entry has left the queue by
        // then, _drop finds no match and does nothing.
        if (entry.owner) {
            const quint64 id = entry.id;
            connect(entry.owner.data(), &QObject::destroyed, this, [this, id] { _drop(id); });
        }
        _queue.append(std::move(entry));
        // Size 1 means nothing was waiting or shown; otherwise the notice on screen keeps its
        // place.
        if (_queue.size() == 1) _present();
    }

    void dismissOwnedBy(const QObject *owner) {
        // _drop changes _queue, so the ids are gathered before anything is removed. With entries 1
        // and 2 of this owner and 3 of another, dropping 1 presents 2, and dropping 2 presents 3.
        QList<quint64> ids;
        for (const Entry &entry : _queue) {
            if (entry.owner && entry.owner.data() == owner) ids << entry.id;
        }
        for (const quint64 id : ids) _drop(id);
    }

    QStringList texts() const {
        QStringList all;
        for (const Entry &entry : _queue) all << entry.text;
        return all;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) _place();
        return QFrame::eventFilter(watched, event);
    }

private:
    void _present() {
        const Entry &entry = _queue.first();
        _text->setText(entry.text);
        _action->setText(entry.actionText);
        _action->setAccessibleName(entry.actionText);
        _place();
        show();
        raise();
    }

    // Takes the first entry off the queue, presents the next or retires the bar, and runs the
    // action last. By then the queue is settled, so the action may queue further notices, and as
    // the entry is held in a local, nothing here touches the bar after the action returns.
    void _advance(bool act) {
        if (_queue.isEmpty()) return;
        const Entry done = _queue.takeFirst();
        if (_queue.isEmpty()) {
            // A notice queued from the action below must get a bar of its own.
            setObjectName(QString());
            hide();
            // Deferred because this can run inside the clicked signal of one of the bar's own
            // buttons.
            deleteLater();
        } else {
            _present();
        }
        if (act && done.onAction) done.onAction();
    }

    // Takes an entry away without its action; the shown one makes way for the next.
    void _drop(quint64 id) {
        for (qsizetype i = 0; i < _queue.size(); ++i) {
            if (_queue.at(i).id != id) continue;
            if (i == 0) {
                _advance(false);
            } else {
                _queue.removeAt(i);
            }
            return;
        }
    }

    void _place() {
        QWidget *window = parentWidget();
        // The width is fixed before adjustSize so that the height fits the wrapped text, and the
        // move comes last because it needs that height. A 1000 wide window gives 560, a 500 wide
        // one 468, and a 150 wide one the minimum of 160, wider than the window itself.
        const int width = std::min(560, window->width() - 32);
        setFixedWidth(std::max(160, width));
        adjustSize();
        move((window->width() - this->width()) / 2, restingBottom(window, this->width()) - height());
    }

    QLabel *_text;
    QPushButton *_action;
    QToolButton *_close;
    QList<Entry> _queue;
    quint64 _lastId = 0;
};

AppPersistentSnackBar *persistentBarOf(const QWidget *window) {
    // The class has no Q_OBJECT, so the search is for a QFrame and the name alone justifies the
    // cast below: no other direct QFrame child of a window may carry it.
    auto *bar = window->findChild<QFrame *>(QStringLiteral("appPersistentSnackBar"), Qt::FindDirectChildrenOnly);
    return static_cast<AppPersistentSnackBar *>(bar);
}

// One snack bar per window, kept at the bottom centre as the window resizes.
class AppSnackBarLabel : public QLabel {
public:
    explicit AppSnackBarLabel(QWidget *window) : QLabel(window) {
        setObjectName(QStringLiteral("appSnackBar"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel#appSnackBar { background: rgba(32, 32, 32, 230); color: white;"
                                     " border-radius: 8px; padding: 10px 16px; }"));
        window->installEventFilter(this);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &QObject::deleteLater);
    }

    void present(const QString &text, std::chrono::milliseconds duration) {
        setText(text);
        _place();
        show();
        raise();
        // Starting a running timer restarts it, so a new text gets its full duration, not what was
        // left of the previous one.
        _timer.start(duration);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) _place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void _place() {
        QWidget *window = parentWidget();
        const int width = std::min(560, window->width() - 32);
        setFixedWidth(std::max(120, width));
        adjustSize();
        // Above a persistent notice rather than over it.
        int bottom = restingBottom(window, this->width());
        const AppPersistentSnackBar *persistent = persistentBarOf(window);
        // Both notices are direct children of the window, so y() needs no mapping: a bar at y 500
        // puts the label's bottom at 492.
        if (persistent && persistent->isVisible()) bottom = persistent->y() - 8;
        move((window->width() - this->width()) / 2, bottom - height());
    }

    QTimer _timer;
};

} // namespace

void AppSnackBar::markBottomBar(QWidget *bar) {
    // The list holds guarded pointers, so a toolbar needs no unregistering when it is destroyed.
    if (bar && !bottomBars().contains(bar)) bottomBars().append(bar);
}

bool AppSnackBar::show(QWidget *context, const QString &text, std::chrono::milliseconds duration) {
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return false;
    auto *existing = window->findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    auto *label = existing ? static_cast<AppSnackBarLabel *>(existing) : new AppSnackBarLabel(window);
    label->present(text, duration);
    return true;
}

bool AppSnackBar::showPersistent(QWidget *context, const QString &text, const QString &actionText,
                                 std::function<void()> onAction, const QObject *owner) {
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return false;
    AppPersistentSnackBar *bar = persistentBarOf(window);
    if (!bar) bar = new AppPersistentSnackBar(window);
    AppPersistentSnackBar::Entry entry;
    entry.text = text;
    entry.actionText = actionText;
    entry.onAction = std::move(onAction);
    // When this is null, enqueue makes no connection and dismissPersistent cannot match the
    // notice.
    entry.owner = owner;
    bar->enqueue(std::move(entry));
    return true;
}

void AppSnackBar::dismissPersistent(const QWidget *context, const QObject *owner) {
    const QWidget *window = context ? context->window() : nullptr;
    AppPersistentSnackBar *bar = window && owner ? persistentBarOf(window) : nullptr;
    if (bar) bar->dismissOwnedBy(owner);
}

QStringList AppSnackBar::persistentTexts(const QWidget *context) {
    const QWidget *window = context ? context->window() : nullptr;
    const AppPersistentSnackBar *bar = window ? persistentBarOf(window) : nullptr;
    return bar ? bar->texts() : QStringList();
}

} // namespace inkvale
