#pragma once

#include <QHash>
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
                                 bool english, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    QListWidget *results() const { return _results; }
    QPushButton *createButton() const { return _create; }
    QLabel *emptyLabel() const { return _empty; }
    QStringList shownCandidates() const { return _shown; }
    int highlightedIndex() const { return _highlighted; }
    // Closes with the highlighted entry, else with the typed text when nothing matches.
    void selectCurrent();

signals:
    void chosen(const QString &text);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    QString _query() const;

    QStringList _candidates;
    QHash<QString, QString> _labels;
    bool _english;
    QStringList _shown;
    int _highlighted = 0;
    QLineEdit *_search;
    QStackedWidget *_area;
    QListWidget *_results;
    QLabel *_empty;
    QPushButton *_create;
};

// Opens the dialog over the window of `context`; the chosen text, or nothing when it was
// dismissed (Escape, a click on the barrier).
QCoro::Task<std::optional<QString>> showDesktopTypingCandidateDialog(QWidget *context, QString trigger,
                                                                     QStringList candidates,
                                                                     QHash<QString, QString> labels);

} // namespace inkvale
