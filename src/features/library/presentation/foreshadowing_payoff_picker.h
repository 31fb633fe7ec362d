#pragma once

#include "features/story/domain/foreshadowing.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace inkvale {

// Asks which planted foreshadowing a selected passage pays off: one row per entry in the
// given order (title, then its thread or else its summary), a tap answers that entry; the
// cancel action or a dismissal answers nothing. Without entries it says there is nothing
// to pay off. Rows are named "foreshadowing-payoff-<index>".
QCoro::Task<std::optional<ForeshadowingEntry>> showForeshadowingPayoffPicker(QWidget *context,
                                                                             QList<ForeshadowingEntry> entries);

} // namespace inkvale
