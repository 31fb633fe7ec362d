/*
 * Runs the routine at once, then connects it to the runtime installed at that moment; without a
 * runtime it returns an empty connection and never reruns.
 */
#include "l10n/retranslate.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

QMetaObject::Connection connectRetranslate(QObject *context, std::function<void()> retranslate) {
    retranslate();
    auto *runtime = LocalizationRuntime::current();
    if (!runtime) {
        return {};
    }
    return QObject::connect(runtime, &LocalizationRuntime::localeChanged, context,
                            [retranslate = std::move(retranslate)](const QString &) { retranslate(); });
}

} // namespace inkvale
