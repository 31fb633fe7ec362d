#pragma once

#include "features/stats/presentation/stats_page.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

// The statistics page in a dialog centred over the window of `context`: at most 640 by 640,
// and 16 from the window's edges on a smaller window. Completes once the dialog closes.
QCoro::Task<> showDesktopStatsDialog(QWidget *context, StatsPageInputs inputs);

} // namespace inkvale
