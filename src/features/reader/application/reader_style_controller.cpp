/*
 * Swaps one shared immutable style state for another and signals each swap; the single-field
 * changes all end in `updateState`.
 */
#include "features/reader/application/reader_style_controller.h"

namespace inkvale {

ReaderStyleController::ReaderStyleController(std::shared_ptr<const ReaderStyleState> initialState, QObject *parent)
    : QObject(parent), _state(initialState ? std::move(initialState) : std::make_shared<const ReaderStyleState>()) {}

void ReaderStyleController::updateState(std::shared_ptr<const ReaderStyleState> state) {
    if (!state || state == _state) {
        return;
    }
    // Replaced before the signal, so a slot that reads `state()` sees the new style.
    _state = std::move(state);
    emit changed();
}

void ReaderStyleController::update(const ReaderStyleChanges &changes) {
    updateState(std::make_shared<const ReaderStyleState>(_state->copyWith(changes)));
}

void ReaderStyleController::updateFontFamily(ReaderFontFamilyPreset value) {
    // The outer optional marks the field as changed; the inner empty one is its new value.
    update({.customFontFamily = std::make_optional(std::optional<QString>()), .fontFamilyPreset = value});
}

} // namespace inkvale
