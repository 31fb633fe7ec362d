#pragma once

#include "features/library/presentation/world_settings_outline.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QTextBrowser;
class QToolButton;

namespace inkvale {

// Where a world node stands and what it holds: breadcrumb, title, chips for its level and
// category, and one card with the entry's text or a summary of the node's children.
class WorldOutlineReaderSheet : public QWidget {
    Q_OBJECT
public:
    WorldOutlineReaderSheet(const WorldOutlineNode &node, const QList<WorldOutlineNode> &path, QWidget *parent = nullptr);

    QToolButton *closeButton() const { return _close; }
    // The breadcrumb's titles, empty when the path has fewer than two nodes.
    const QStringList &breadcrumb() const { return _breadcrumb; }
    const QStringList &chips() const { return _chips; }
    QString cardText() const;
    bool cardHighlighted() const { return _highlighted; }

signals:
    void closeRequested();

private:
    QToolButton *_close;
    QTextBrowser *_card = nullptr;
    QStringList _breadcrumb;
    QStringList _chips;
    bool _highlighted = false;
};

// Opens the reader of the node over the context and completes when it closes.
QCoro::Task<> showWorldReaderSheet(QWidget *context, WorldOutlineNode node, WorldOutlineNode root);

} // namespace inkvale
