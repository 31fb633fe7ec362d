#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace inkvale {

class SharedPanelSectionCard;
struct SharedPanelColors;

// The body of a feature page: the child centred and no wider than 720.
class SharedFeaturePageBody : public QWidget {
    Q_OBJECT
public:
    explicit SharedFeaturePageBody(QWidget *child, int maxWidth = 720, QWidget *parent = nullptr);
};

// A section of a feature page: a panel section card with its header, the children 12
// pixels apart, in the colours of the settings pages.
class SharedFeatureSectionCard : public QWidget {
    Q_OBJECT
public:
    SharedFeatureSectionCard(QString title, QWidget *trailing, const QList<QWidget *> &children,
                             QWidget *parent = nullptr);

    // The settings pages' panel colours, from the palette (the theme publishes no tokens).
    static SharedPanelColors panelColorsOf(const QWidget *widget);

protected:
    // A theme chosen while the card shows recolours its frame and heading.
    void changeEvent(QEvent *event) override;

private:
    SharedPanelSectionCard *_panel = nullptr;
};

// An action tile: leading view, title with an optional subtitle, optional trailing view;
// with a tap callback the whole tile is clickable, takes the keyboard (Enter and Space act)
// and is a button named by its title to a screen reader.
class SharedFeatureActionTile : public QWidget {
    Q_OBJECT
public:
    SharedFeatureActionTile(QWidget *leading, QString title, QString subtitle, QWidget *trailing,
                            std::function<void()> onTap, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QLabel *subtitleLabel() const { return _subtitle; }
    bool isTappable() const { return bool(_onTap); }
    // Runs the tap callback, as a click, Enter, Space or a screen reader's press does.
    void activate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    std::function<void()> _onTap;
    bool _hovered = false;
};

} // namespace inkvale
