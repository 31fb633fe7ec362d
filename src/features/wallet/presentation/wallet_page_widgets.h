#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace inkvale {

// Plain text (server names and notes are never markup), wrapped, in a type style.
QLabel *walletLabel(const QString &text, const char *style, QWidget *parent = nullptr);
void walletTint(QLabel *label, const QColor &color);
// A line icon of 20 in the scheme's primary colour.
QLabel *walletIcon(const QString &name, const QWidget *context, std::optional<QColor> color = std::nullopt);
// A bold figure at a row's end.
QLabel *walletFigure(const QString &text, std::optional<QColor> color);
QColor walletErrorColor();
QColor walletSuccessColor();
QScrollArea *walletScrollArea(QWidget *parent);
// The app bar's back button, hidden until walletShowBack finds a page to go back to.
QWidget *walletBackButton(QWidget *page, QWidget *bar, const QString &objectName);
void walletShowBack(QWidget *page, QWidget *back);
// Replaces the scroll area's content with the sections, 16 apart, centred and at most 720
// wide; `centred` puts a lone progress ring in the middle.
void walletSetBody(QScrollArea *scroll, const QList<QWidget *> &sections, bool centred);

// A figure of the balance card: a rounded box with its icon and label, the value in large
// bold type and an optional caption.
class WalletMetricTile : public QWidget {
    Q_OBJECT
public:
    WalletMetricTile(const QString &icon, const QString &label, const QString &value, const QString &caption,
                     std::optional<QColor> valueColor = std::nullopt, QWidget *parent = nullptr);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _label;
    QString _valueFull;
    QLabel *_name = nullptr;
    QLabel *_value = nullptr;
};

} // namespace inkvale
