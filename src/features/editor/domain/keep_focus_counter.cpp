/*
 * Keeps one integer and emits changed with the new value after each accepted step. A guard raises
 * it on construction and lowers it at most once, through release or its destructor.
 */
#include "features/editor/domain/keep_focus_counter.h"

#include "app/diagnostics/app_diagnostics.h"

namespace inkvale {

void KeepFocusCounter::raise() {
    ++_value;
    emit changed(_value);
}

void KeepFocusCounter::lower() {
    if (_value == 0) {
        AppDiagnostics::debugConsole(QStringLiteral("[Editor] keep-focus counter lowered below 0; ignored"));
        return;
    }
    --_value;
    emit changed(_value);
}

KeepFocusGuard::KeepFocusGuard(KeepFocusCounter &counter) : _counter(&counter) { counter.raise(); }

KeepFocusGuard::~KeepFocusGuard() { release(); }

void KeepFocusGuard::release() {
    // The pointer is null after an earlier release or once the counter object is destroyed, so a
    // repeated call does nothing.
    if (!_counter) return;
    _counter->lower();
    _counter = nullptr;
}

} // namespace inkvale
