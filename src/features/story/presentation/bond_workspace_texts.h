#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QWidget;

namespace inkvale {

struct BondOutlineNode;

// One inline text of the bond workspace: its catalogue key with the English and Chinese texts
// shown when the catalogue lacks it.
struct BondWorkspaceTextEntry {
    QString key;
    QString english;
    QString chinese;
};

// The inline texts of every relationship screen, in table order.
const QList<BondWorkspaceTextEntry> &bondWorkspaceTextEntries();

// The catalogue's message for the key, else the inline text of the interface language with its
// "{name}" placeholders filled in one pass.
QString bondWorkspaceText(const QWidget *context, const QString &key, const QString &english, const QString &chinese,
                          const QHash<QString, QString> &namedArgs = {});
// The same for a key of the table; an unknown key gives the key.
QString bondWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs = {});

// What a screen reader hears beside a node's title on the map and in the outline: its level
// with its count of relationships or events, and an event's chapter.
QString bondNodeAccessibleDescription(const QWidget *context, const BondOutlineNode &node);

} // namespace inkvale
