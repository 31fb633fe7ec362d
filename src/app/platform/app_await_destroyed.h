#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Resumes once `object` is gone (at once when it already is). Awaiting the object's own
// destroyed signal would never resume: the queued wake-up dies with the object.
QCoro::Task<> awaitDestroyed(QObject *object);

} // namespace inkvale
