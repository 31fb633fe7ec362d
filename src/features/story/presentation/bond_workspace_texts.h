#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace inkvale {

struct BondOutlineNode;

// The catalogue's message for the key, its "{name}" placeholders filled from `namedArgs`.
// Every text of the relationship map, outline and panels is read here from the message tables.
QString bondWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs = {});

// What a screen reader hears beside a node's title on the map and in the outline: its level
// with its count of relationships or events, and an event's chapter.
QString bondNodeAccessibleDescription(const QWidget *context, const BondOutlineNode &node);

} // namespace inkvale
