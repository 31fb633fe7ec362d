#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace inkvale {

// The candidate list of the "@" and "#" typing menu: a search field that keeps the focus, the
// matching entries (arrow keys move the highlight, Enter takes it) and, when nothing matches,
// the typed text itself.
class DesktopTypingCandidateDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int dialogWidth = 360;
    static constexpr int dialogHeight = 430;

    DesktopTypingCandidateDialog(const QString &trigger, QStringList candidates, QHash<QString, QString> labels,
                                 QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    QListWidget *results() const { return _results; }
    QPushButton *createButton() const { return _create; }
    QLabel *emptyLabel() const { return _empty; }
    QStringList shownCandidates() const { return _shown; }
    int highlightedIndex() const { return _highlighted; }
    // Closes with the highlighted entry, else with the typed text when nothing matches.
    void selectCurrent();
    // Keys that reach the dialog before it is on screen were typed for the text: they go to
    // `target` instead, and the dialog reports that the author typed past it.
    void handEarlyKeysTo(QWidget *target) { _earlyKeyTarget = target; }
    // The dialog has been painted and a turn of the event loop has passed since.
    bool isOnScreen() const { return _onScreen; }

signals:
    void chosen(const QString &text);
    // Escape, with what was typed into the search field: it belongs in the text.
    void cancelled(const QString &typed);
    void typedPast();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _handEarlyKey(QEvent *event);

    void _rebuild();
    QString _query() const;

    QStringList _candidates;
    QHash<QString, QString> _labels;
    QStringList _shown;
    int _highlighted = 0;
    QLineEdit *_search;
    QStackedWidget *_area;
    QListWidget *_results;
    QLabel *_empty;
    QPushButton *_create;
    QPointer<QWidget> _earlyKeyTarget;
    bool _painted = false;
    bool _onScreen = false;
};

struct DesktopTypingCandidateResult {
    // The entry taken, or the typed text taken when nothing matched.
    std::optional<QString> chosen;
    // What was typed into the search field before Escape.
    QString returned;
};

// Opens the dialog over the window of `context`; the chosen text, or nothing when it was
// dismissed (Escape, a click on the barrier, keys typed before it was on screen, which go to
// `earlyKeyTarget`).
QCoro::Task<DesktopTypingCandidateResult> showDesktopTypingCandidateDialog(QWidget *context, QString trigger,
                                                                           QStringList candidates,
                                                                           QHash<QString, QString> labels,
                                                                           QWidget *earlyKeyTarget = nullptr);

} // namespace inkvale
