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

#include <functional>

class QToolButton;

namespace inkvale {

// What the power and faction views share: texts with built-in fallbacks, payload reading,
// colours and the small cards and badges.
namespace DesignGraphComponents {

// The catalogue's message with the placeholders filled in; the fallback when no catalogue runs.
QString text(const QString &key, const QString &fallback, const QHash<QString, QString> &named = {});
// The node's payload as an object; anything that is not one gives an empty object.
Json decodeNodePayload(const StoryGraphNode &node);
QString alignmentLabel(FactionAlignment alignment);
QColor alignmentColor(FactionAlignment alignment);
AppColorScheme scheme();
// A menu button with "edit" and "delete" entries, named after what it belongs to.
QToolButton *menuButton(const QString &ownerName, const QString &editText, std::function<void()> onEdit,
                        const QString &deleteText, std::function<void()> onDelete, QWidget *parent);

} // namespace DesignGraphComponents

// A pill-shaped label in the given colour (the theme's primary without one).
class DesignGraphCountBadge : public QLabel {
    Q_OBJECT
public:
    explicit DesignGraphCountBadge(const QString &text, QColor color = QColor(), QWidget *parent = nullptr);
    QColor color() const { return _color; }

private:
    QColor _color;
};

// A full-width note with a bold title and a muted body.
class DesignGraphEmptyCard : public QFrame {
    Q_OBJECT
public:
    DesignGraphEmptyCard(const QString &title, const QString &body, QWidget *parent = nullptr);
    QString title() const { return _title->text(); }
    QString body() const { return _body->text(); }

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
