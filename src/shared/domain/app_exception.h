#pragma once

#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <typeinfo>

namespace inkvale {

// The one base of every failure the application raises. It keeps the call stack of the
// place that raised it so the diagnostics log can name it.
class AppException : public std::exception {
public:
    AppException(QString code, QString message, std::optional<int> httpStatus = std::nullopt,
                 std::optional<int> retryAfterSeconds = std::nullopt);

    const QString &code() const { return _code; }
    const QString &message() const { return _message; }
    std::optional<int> httpStatus() const { return _httpStatus; }
    std::optional<int> retryAfterSeconds() const { return _retryAfterSeconds; }

    // The text form shown to users and written to the log.
    virtual QString toString() const { return _message; }
    const char *what() const noexcept override;

    // The raising site's frames, one per line; empty when none were captured.
    QString stackTrace() const;

private:
    QString _code;
    QString _message;
    std::optional<int> _httpStatus;
    std::optional<int> _retryAfterSeconds;
    std::array<void *, 24> _frames{};
    int _frameCount = 0;
    mutable std::string _what;
};

// A call made in a state where it cannot succeed (an unregistered service, a bootstrap
// step that failed). Its text is the message alone.
class StateError : public AppException {
public:
    explicit StateError(QString message) : AppException(QStringLiteral("state_error"), std::move(message)) {}

protected:
    // A kind of state error with a code of its own.
    StateError(QString code, QString message) : AppException(std::move(code), std::move(message)) {}
};

// A bounded wait that ran out.
class TimeoutException : public AppException {
public:
    explicit TimeoutException(QString message) : AppException(QStringLiteral("timeout"), std::move(message)) {}
};

// A call with an argument outside what the operation accepts, naming the argument and the
// offending value.
class ArgumentError : public AppException {
public:
    ArgumentError(QString name, QString invalidValue, QString message);

    const QString &name() const { return _name; }
    const QString &invalidValue() const { return _invalidValue; }
    // "Invalid argument (<name>): <message>: <value>"
    QString toString() const override;

private:
    QString _name;
    QString _invalidValue;
};

// The text form of any caught exception.
QString describeException(const std::exception &error);
QString describeException(std::exception_ptr error);

// A type's readable name without this application's namespace ("StateError", "std::runtime_error").
QString readableTypeName(const std::type_info &type);

// The readable run-time type name of an exception ("StateError", "std::runtime_error").
QString exceptionTypeName(const std::exception &error);
QString exceptionTypeName(std::exception_ptr error);

// The stack captured when the exception was raised, when it carries one.
QString exceptionStackTrace(std::exception_ptr error);

} // namespace inkvale
