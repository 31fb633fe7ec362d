#pragma once

#include <QMetaObject>

#include <functional>

class QObject;

namespace inkvale {

// Applies a view's texts now and again after every change of the UI language, for as long
// as `context` lives. Pages call it once from their constructor with the routine that sets
// their texts from the catalogue, so switching the language never needs a restart.
QMetaObject::Connection connectRetranslate(QObject *context, std::function<void()> retranslate);

} // namespace inkvale
