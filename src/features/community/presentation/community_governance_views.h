#pragma once

#include "app/platform/ui_task.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class CommunityStatePanel;
class SharedFeatureScaffold;

// A small pill with fully rounded ends: the text in a small semibold type and a light tint of
// the same colour behind it. The colour is asked for at every paint, so it follows the theme.
class CommunityGovernancePill : public QWidget {
    Q_OBJECT
public:
    CommunityGovernancePill(const QString &text, std::function<QColor()> color, double tintOpacity, QWidget *parent = nullptr);

    QString text() const { return _text; }
    QColor color() const { return _color(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    std::function<QColor()> _color;
    double _tintOpacity;
};

// The scaffold a desk shows itself in, filling the page.
SharedFeatureScaffold *communityDeskScaffold(QWidget *page);
// A desk that is only its progress ring while it loads (no bar), then the scaffold: the stack
// holds both, and F5 anywhere on the page runs `reload`.
SharedFeatureScaffold *communityLoadingDeskFrame(QWidget *page, QStackedWidget **stack, std::function<void()> reload);
// A desk's content: a column with the desks' margins and that spacing.
QWidget *communityDeskContent(QVBoxLayout **column, int spacing = 10);

// A rounded card of the theme holding a column with that padding.
QFrame *communityGovernanceCard(QWidget *parent, QVBoxLayout **column, int padding = 14);
// A progress ring in the middle of the page.
QWidget *communityGovernanceLoadingView(QWidget *parent = nullptr);
// A plain text centred on the page.
QWidget *communityGovernanceCentredText(const QString &text, const QString &objectName, QWidget *parent = nullptr);
// The error text with one button under it that runs `retry`.
CommunityStatePanel *communityGovernanceErrorView(const QString &text, const QString &retryLabel, std::function<void()> retry,
                                                  QWidget *parent = nullptr);
// What a desk shows in place of its content, the first that applies: the ring while `loading`;
// the failure, with a retry button when `retry` is set, else as a plain text named
// `errorObjectName`; the empty text named `emptyObjectName`.
struct CommunityDeskState {
    bool loading = false;
    std::optional<QString> errorText;
    std::function<void()> retry;
    QString errorObjectName;
    bool empty = false;
    QString emptyText;
    QString emptyObjectName;
};
// That view, or nullptr when the content is to be built.
QWidget *communityDeskStateView(const CommunityDeskState &state);
// A plain-text label (names, reasons and notes are never markup).
QLabel *communityGovernanceLabel(const QString &text, const QString &role, QWidget *parent, int weight = -1);

// The decisions under way on a list of items (requests, queue items): while one item's decision
// runs its own buttons wait and a second click sends nothing; other items stay free.
class CommunityDecisionGuard {
public:
    struct Action {
        QString objectName;
        QString text;
        std::function<void()> run;
    };

    // False when that item's decision is already under way.
    bool begin(const QString &id);
    void end(const QString &id);
    bool contains(const QString &id) const { return _inFlight.contains(id); }
    const QSet<QString> &inFlight() const { return _inFlight; }
    // Forgets the buttons of content that is being replaced.
    void clearButtons() { _buttons.clear(); }
    // The row at the end of an item's card: a text button then a filled one, each named to a
    // screen reader with its subject ("Approve 沈砚").
    QHBoxLayout *addRow(QWidget *card, const QString &id, const QString &subject, Action secondary, Action primary);

private:
    void _refresh();

    QSet<QString> _inFlight;
    QHash<QString, QList<QPointer<QPushButton>>> _buttons;
};

// Sends one item's decision through `decide` unless that item's is already under way. Once it
// is taken, `doneText` shows and `after` (the reload) is awaited; a refusal shows its text and
// is logged as `what`.
UiTask<> communityRunDecision(QWidget *page, CommunityDecisionGuard *guard, QString id, std::function<QCoro::Task<>()> decide,
                              QString doneText, std::function<UiTask<>()> after, QString what);

} // namespace inkvale
