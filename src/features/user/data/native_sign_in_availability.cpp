#include "features/user/data/native_sign_in_availability.h"

namespace inkvale {

QCoro::Task<bool> HuaweiHmsAvailability::check() { co_return false; }

} // namespace inkvale
