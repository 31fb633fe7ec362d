#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;

namespace inkvale {

struct SharedDrawerTabSpec {
    QString label;
    QWidget *body = nullptr;
};

// A tab bar over one page per tab. The number of tabs is fixed for the life of the
// scaffold; the initial index is clamped to the tabs there are.
class SharedDrawerTabScaffold : public QWidget {
    Q_OBJECT
public:
    SharedDrawerTabScaffold(int initialIndex, const SharedDrawerColors &colors, const QList<SharedDrawerTabSpec> &tabs,
                            int topGap = 0, bool keepBottomClear = true, QWidget *parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar *tabBar() const { return _tabs; }
    QStackedWidget *pages() const { return _pages; }

private:
    QTabBar *_tabs;
    QStackedWidget *_pages;
};

// A list tile for bookmarks, annotations and similar records: the title, then the trimmed
// meta and body lines when they are not blank. While selected the title takes the accent.
// A tile that answers a tap is a button to the keyboard and to a screen reader: Tab reaches
// it, Return or Space press it, and its press action does what the tap does.
class SharedDrawerRecordTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title{};
        QString meta{};
        QString body{};
        QWidget *leading = nullptr;
        QWidget *trailing = nullptr;
        bool selected = false;
        QMargins contentPadding = QMargins(16, 8, 16, 8);
        int titleMaxLines = 2;
        std::function<void()> onTap{};
        std::function<void()> onLongPress{};
    };

    SharedDrawerRecordTile(const SharedDrawerColors &colors, Options options, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QLabel *metaLabel() const { return _meta; }
    QLabel *bodyLabel() const { return _body; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _elide();

    Options _options;
    QColor _focusColor;
    QLabel *_title;
    QLabel *_meta = nullptr;
    QLabel *_body = nullptr;
    qint64 _pressedAt = -1;
};

// An empty-state message in the muted colour.
class SharedDrawerEmpty : public QLabel {
    Q_OBJECT
public:
    SharedDrawerEmpty(const SharedDrawerColors &colors, const QString &message, QWidget *parent = nullptr);
};

// A 38 by 38 rounded badge holding an icon in the accent (highlighted) or muted colour.
class SharedDrawerIconBadge : public QWidget {
    Q_OBJECT
public:
    SharedDrawerIconBadge(const SharedDrawerColors &colors, const QIcon &icon, bool highlighted,
                          QWidget *parent = nullptr);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    QIcon _icon;
    double _fillAlpha;
};

// A rounded badge 38 high holding a short text (a count, an index, a short label): 38 wide,
// wider when the text needs it. Its ink is the colour, darkened or lightened where it would not
// read at 4.5:1 on the badge's fill.
class SharedDrawerTextBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 38;
    static constexpr int padding = 8;
    static constexpr double minimumContrast = 4.5;

    SharedDrawerTextBadge(const QString &text, const QColor &color, double fillAlpha = 0.16, QWidget *parent = nullptr);
    // What the badge sits on; the palette's window colour when not given.
    void setGround(const QColor &ground);

    QString text() const { return _text; }
    QFont textFont() const;
    // The width a badge in `base` needs for `text`.
    static int widthFor(const QString &text, const QFont &base);
    // The fill as it shows on the ground, and the ink drawn on it.
    QColor fill() const;
    QColor ink() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _fit();

    QString _text;
    QColor _color;
    QColor _ground;
    double _fillAlpha;
};

} // namespace inkvale
