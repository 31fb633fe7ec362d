#pragma once

#include "shared/presentation/shared_text.h"

#include <QList>
#include <QString>

class QLabel;
class QWidget;

namespace inkvale {

// The pieces both cooperation pages are made of.

// A wrapping label that shows its text as written (server names and descriptions included).
QLabel *cooperationLabel(const QString &text, SharedTextRole role = SharedTextRole::bodyMedium, int weight = 400,
                         QWidget *parent = nullptr);
// A titled card of the page; the card is named for tests and screen readers.
QWidget *cooperationCard(const QString &objectName, const QString &title, const QList<QWidget *> &children);
// A thin rule between the parts of a card.
QWidget *cooperationDivider();
// A second-rank text in the scheme's muted colour.
QLabel *cooperationMuted(const QString &text);
// The children one above the other, without margins.
QWidget *cooperationColumn(const QList<QWidget *> &children, int spacing = 8);
// The centred progress ring a page shows while it loads.
QWidget *cooperationLoadingView(QWidget *parent);

} // namespace inkvale
