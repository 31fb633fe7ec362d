/*
 * Turns a gateway code into a throwable exception_ptr: one shared object for the credit failure, a
 * new one otherwise.
 */
#include "features/ai/data/ai_exceptions.h"

namespace inkvale {

std::exception_ptr aiExceptionForCode(const QString &code) {
    static const std::exception_ptr insufficient = std::make_exception_ptr(AiInsufficientPointsException());
    if (code == AiInsufficientPointsException::codeValue) return insufficient;
    return std::make_exception_ptr(AiGatewayException(code));
}

} // namespace inkvale
