#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace inkvale {

class CommunityStatePanel;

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

// A rounded card of the theme holding a column with that padding.
QFrame *communityGovernanceCard(QWidget *parent, QVBoxLayout **column, int padding = 14);
// A progress ring in the middle of the page.
QWidget *communityGovernanceLoadingView(QWidget *parent = nullptr);
// A plain text centred on the page.
QWidget *communityGovernanceCentredText(const QString &text, const QString &objectName, QWidget *parent = nullptr);
// The error text with one button under it that runs `retry`.
CommunityStatePanel *communityGovernanceErrorView(const QString &text, const QString &retryLabel, std::function<void()> retry,
                                                  QWidget *parent = nullptr);
// A plain-text label (names, reasons and notes are never markup).
QLabel *communityGovernanceLabel(const QString &text, const QString &role, QWidget *parent, int weight = -1);

} // namespace inkvale
