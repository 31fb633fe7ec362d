#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

#include <exception>

namespace inkvale {

// A gateway failure with any code but "insufficient_credits"; its text is the code.
class AiGatewayException : public AppException {
public:
    explicit AiGatewayException(QString code) : AppException(code, code) {}
};

// The credit balance does not cover the request.
class AiInsufficientPointsException : public AppException {
public:
    static constexpr QLatin1StringView codeValue{"insufficient_credits"};
    AiInsufficientPointsException() : AppException(codeValue, codeValue) {}
};

// No bearer token: raised before any traffic.
class AiAuthRequiredException : public AppException {
public:
    AiAuthRequiredException()
        : AppException(QStringLiteral("unauthorized"), QStringLiteral("AI features require sign-in.")) {}
};

// An image generation outlived its time-out; the gateway may still finish it, and the task
// query finds it under `operationId`.
class AiImageTimeoutException : public AppException {
public:
    explicit AiImageTimeoutException(QString operationId)
        : AppException(QStringLiteral("ai_image_timeout"), QStringLiteral("ai_image_timeout")),
          _operationId(std::move(operationId)) {}

    const QString &operationId() const { return _operationId; }

private:
    QString _operationId;
};

// The shared AiInsufficientPointsException for "insufficient_credits", else a new
// AiGatewayException carrying the code.
std::exception_ptr aiExceptionForCode(const QString &code);

// Codes the client sets itself.
struct AiClientCodes {
    static constexpr QLatin1StringView requestFailed{"ai_request_failed"};
    static constexpr QLatin1StringView networkError{"ai_network_error"};
    static constexpr QLatin1StringView streamInterrupted{"upstream_stream_interrupted"};
    static constexpr QLatin1StringView responseTooLarge{"ai_response_too_large"};
    static constexpr QLatin1StringView unauthorized{"unauthorized"};
};

} // namespace inkvale
