#pragma once

#include <QString>

#include <exception>

namespace inkvale {

class CallRepository;
class SocialApiException;

// What every calls screen says about a failed server call: the same texts as the community
// screens (the calls use the same client), the retry title when there is no message at all.
QString callErrorMessage(const SocialApiException &error);
// Any caught failure, normalized by the repository first.
QString callErrorMessage(const CallRepository &repository, std::exception_ptr error);

} // namespace inkvale
