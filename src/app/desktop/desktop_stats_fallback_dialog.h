#pragma once

#include "features/library/presentation/library_home_stats_section.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace inkvale {

// Without a check-in service the statistics dialog shows today's figures in their full form
// under the title and a close button, sized as the statistics page's dialog. Completes once
// the dialog closes.
QCoro::Task<> showDesktopStatsFallbackDialog(QWidget *context, LibraryHomeStatsSectionInputs inputs);

} // namespace inkvale
