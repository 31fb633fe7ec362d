#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace inkvale {

struct BondOutlineNode;

// The catalogue's message for the key, its "{name}" placeholders filled from `namedArgs`.
// Every text of the relationship map, outline and panels is read here from the message tables.
QString bondWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs = {});

// An event's chapter line. A bare range ("2", "3-5", as a beat gives it) is wrapped in the
// catalogue's chapter label ("Ch. 2"); a label that is already words ("Chapter 2", or its Chinese
// form, as seeds and analysis may store it) is shown as it is, so it never reads "Ch. Chapter 2".
QString bondEventChapterText(const QWidget *context, const QString &chapterLabel);

// What a screen reader hears beside a node's title on the map and in the outline: its level
// with its count of relationships or events, and an event's chapter.
QString bondNodeAccessibleDescription(const QWidget *context, const BondOutlineNode &node);

} // namespace inkvale
