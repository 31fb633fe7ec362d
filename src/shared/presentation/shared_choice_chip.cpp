#include "shared/presentation/shared_choice_chip.h"

#include "shared/presentation/shared_scheme_colors.h"

namespace inkvale {

QString sharedChoiceChipStyle(bool chosen) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // Qt drops the rounding when the radius is more than half the height: the least height keeps the pill.
    return QStringLiteral("QPushButton { padding: 4px 12px; min-height: 18px; border-radius: 14px; border: 1px solid %1; color: %2;"
                          " background: %3; font-weight: %4; }")
        .arg(chosen ? colors.primary.name() : colors.outlineVariant.name(),
             chosen ? colors.primary.name() : colors.onSurfaceVariant.name(),
             chosen ? colors.primaryContainer.name() : QStringLiteral("transparent"),
             chosen ? QStringLiteral("600") : QStringLiteral("400"));
}

} // namespace inkvale
