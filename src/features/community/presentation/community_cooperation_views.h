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

} // namespace inkvale
