#pragma once

#include "app/app_theme_tokens.h"
#include "data/database/story_graph_nodes_table.h"
#include "features/story/domain/faction_graph.h"
#include "shared/data/json_support.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class QMenu;
class QPainter;

namespace inkvale {

class DesignGraphMenuButton;

// What the power and faction views share: texts, payload reading,
// colours and the small cards and badges.
namespace DesignGraphComponents {

// The catalogue's message with the placeholders filled in.
QString text(const QString &key, const QHash<QString, QString> &named = {});
// The node's payload as an object; anything that is not one gives an empty object.
Json decodeNodePayload(const StoryGraphNode &node);
QString alignmentLabel(FactionAlignment alignment);
QColor alignmentColor(FactionAlignment alignment);
AppColorScheme scheme();
// A menu button with "edit" and "delete" entries, named after what it belongs to.
DesignGraphMenuButton *menuButton(const QString &ownerName, const QString &editText, std::function<void()> onEdit,
                        const QString &deleteText, std::function<void()> onDelete, QWidget *parent);

} // namespace DesignGraphComponents

// A badge drawn inside a card: a text and its colour.
struct DesignGraphBadge {
    QString text;
    QColor color;
};

namespace DesignGraphComponents {

QFont badgeFont();
QSize badgeSize(const QString &text);
// A pill: the colour at 10 % inside, at 22 % around, the text in the colour.
void paintBadge(QPainter &painter, const QRect &box, const QString &text, const QColor &color);

} // namespace DesignGraphComponents

// A pill-shaped label in the given colour (the theme's primary without one). Painted rather than
// styled: a view holds thousands of them.
class DesignGraphCountBadge : public QWidget {
    Q_OBJECT
public:
    explicit DesignGraphCountBadge(const QString &text, QColor color = QColor(), QWidget *parent = nullptr);
    QString text() const { return _text; }
    QColor color() const { return _color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    QColor _color;
};

// A rounded card drawn in two colours; shared by the power and faction cards so that a restyle on
// selection is a repaint, not a style sheet.
class DesignGraphCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 14;

    explicit DesignGraphCard(QWidget *parent = nullptr);
    void setColors(const QColor &background, const QColor &border);
    QColor backgroundColor() const { return _background; }
    QColor borderColor() const { return _border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _background;
    QColor _border;
};

// A card's "⋯" button; its edit and delete menu is made on first use, as most cards never open it.
class DesignGraphMenuButton : public QToolButton {
    Q_OBJECT
public:
    DesignGraphMenuButton(const QString &ownerName, QString editText, std::function<void()> onEdit, QString deleteText,
                          std::function<void()> onDelete, QWidget *parent = nullptr);
    QMenu *actionsMenu();

private:
    QString _editText;
    std::function<void()> _onEdit;
    QString _deleteText;
    std::function<void()> _onDelete;
    QMenu *_menu = nullptr;
};

// The first line of a power or faction card: its name in bold, painted by the card, and, when the
// card can be changed, a menu button named after it at the right.
class DesignGraphCardTitle {
public:
    struct Menu {
        QString editText;
        std::function<void()> onEdit;
        QString deleteText;
        std::function<void()> onDelete;
    };
    static constexpr int menuGap = 6;

    // A wrapping title takes as many lines as it needs; otherwise it is cut to one line.
    DesignGraphCardTitle(QWidget *card, const QString &title, bool wraps, std::optional<Menu> menu);
    QString text() const { return _text; }
    const QFont &font() const { return _font; }
    DesignGraphMenuButton *menuButton() const { return _menu; }
    int heightForWidth(int width) const;
    // The height when the name takes one line.
    int oneLineHeight() const;
    // Puts the menu button at the right of the line.
    void place(const QRect &line);
    void paint(QPainter &painter, const QRect &line, const QColor &color) const;

private:
    int _textWidth(int width) const;

    QString _text;
    bool _wraps;
    QFont _font;
    DesignGraphMenuButton *_menu = nullptr;
    mutable int _advance = -1;
};

namespace DesignGraphComponents {

// The height of a text wrapped at this width. `advance` holds its one-line width once measured: a
// text that fits on one line needs no text layout, and most names and descriptions do.
int wrappedHeight(const QString &text, const QFont &font, int width, int &advance);

} // namespace DesignGraphComponents

// A full-width note with a bold title and a muted body.
class DesignGraphEmptyCard : public QWidget {
    Q_OBJECT
public:
    DesignGraphEmptyCard(const QString &title, const QString &body, QWidget *parent = nullptr);
    QString title() const { return _title->text(); }
    QString body() const { return _body->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_title;
    QLabel *_body;
};

// A bold title filling the row, a count badge and optional trailing actions.
class DesignGraphSectionHeader : public QWidget {
    Q_OBJECT
public:
    DesignGraphSectionHeader(const QString &title, const QString &count, const QList<QWidget *> &trailing = {},
                             QWidget *parent = nullptr);
    QString title() const { return _title->text(); }
    DesignGraphCountBadge *badge() const { return _badge; }

private:
    QLabel *_title;
    DesignGraphCountBadge *_badge;
};

} // namespace inkvale
