#pragma once

#include <QString>

#include <exception>

namespace inkvale {

// What the hand-off screens show for a failed step: a state error's bare message (without
// a leading "Bad state: "), the hand-off service's refusal with its code and status, a
// time-out, a cloud backup or network failure in the author's words, else the error's message.
QString writingHandoffFailureText(std::exception_ptr error);

} // namespace inkvale
