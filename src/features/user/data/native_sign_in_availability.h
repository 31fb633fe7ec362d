#pragma once

#include <qcoro/qcorotask.h>

namespace inkvale {

// The Huawei mobile services are never available on this platform.
class HuaweiHmsAvailability {
public:
    static QCoro::Task<bool> check();
};

// The answer of the QQ kit's probe before a native authorisation.
enum class QqSignInAvailability { ready, qqNotInstalled, unsupportedEnvironment };

} // namespace inkvale
