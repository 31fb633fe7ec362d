/*
 * Records the call stack when an application error is constructed and turns exceptions into text,
 * type names and stack lines. The exception_ptr overloads rethrow to reach the object and then use
 * the overload for a reference. Symbol names are looked up only in stackTrace, so raising an error
 * stores just addresses.
 */
#include "shared/domain/app_exception.h"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace inkvale {

AppException::AppException(QString code, QString message, std::optional<int> httpStatus,
                           std::optional<int> retryAfterSeconds)
    : _code(std::move(code)), _message(std::move(message)), _httpStatus(httpStatus),
      _retryAfterSeconds(retryAfterSeconds) {
    // Stores at most 24 return addresses; the outermost frames of a deeper stack are cut off.
    _frameCount = ::backtrace(_frames.data(), static_cast<int>(_frames.size()));
}

ArgumentError::ArgumentError(QString name, QString invalidValue, QString message)
    : AppException(QStringLiteral("invalid_argument"), std::move(message)), _name(std::move(name)),
      _invalidValue(std::move(invalidValue)) {}

QString ArgumentError::toString() const {
    // The arg call with several strings replaces all markers in one pass, so a "%2" inside the
    // name stays literal text.
    return QStringLiteral("Invalid argument (%1): %2: %3").arg(_name, message(), _invalidValue);
}

const char *AppException::what() const noexcept {
    try {
        // The returned pointer needs storage that outlives the call, hence the mutable member; it
        // holds until the next what() call or the end of the exception. Building the text can
        // throw, which would end the program in a noexcept function, so a fixed literal stands in.
        _what = toString().toStdString();
    } catch (...) {
        return "AppException";
    }
    return _what.c_str();
}

QString AppException::stackTrace() const {
    if (_frameCount <= 1) {
        return {};
    }
    // Frame 0 is this constructor; frames of the exception classes themselves follow it.
    std::unique_ptr<char *, decltype(&std::free)> symbols(::backtrace_symbols(_frames.data() + 1, _frameCount - 1),
                                                         &std::free);
    // backtrace_symbols makes one allocation for the array and its strings, so freeing the outer
    // pointer releases everything. It is null when memory runs out.
    if (!symbols) {
        return {};
    }
    QStringList lines;
    for (int i = 0; i < _frameCount - 1; ++i) {
        QString line = QString::fromLocal8Bit(symbols.get()[i]);
        // "lib.so(mangled+0x1f) [0x...]": show the demangled function where there is one.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        // A name needs at least one character: "lib.so(+0x1f)" has open 6 and plus 7, so that line
        // stays raw.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> demangled(
                abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
            // Plain C function names do not demangle; their whole raw line is kept.
            if (status == 0 && demangled) {
                line = QString::fromLatin1(demangled.get());
            }
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString describeException(const std::exception &error) {
    if (const auto *app = dynamic_cast<const AppException *>(&error)) {
        return app->toString();
    }
    return QString::fromUtf8(error.what());
}

QString describeException(std::exception_ptr error) {
    if (!error) {
        return QStringLiteral("unknown error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describeException(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString readableTypeName(const std::type_info &type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         &std::free);
    QString name = (status == 0 && demangled) ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(type.name());
    // The prefix is nine characters long and is cut only at the start, so template arguments keep
    // theirs.
    if (name.startsWith(QLatin1String("inkvale::"))) {
        name.remove(0, 9);
    }
    return name;
}

// typeid on a polymorphic reference gives the run-time type, not std::exception.
QString exceptionTypeName(const std::exception &error) { return readableTypeName(typeid(error)); }

QString exceptionTypeName(std::exception_ptr error) {
    if (!error) {
        return QStringLiteral("unknown");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionTypeName(e);
    } catch (...) {
        // Something thrown that is not a std::exception, such as an int, still has a type here,
        // but only while this handler is active.
        const std::type_info *type = abi::__cxa_current_exception_type();
        return type ? readableTypeName(*type) : QStringLiteral("unknown");
    }
}

QString exceptionStackTrace(std::exception_ptr error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.stackTrace();
    } catch (...) {
        return {};
    }
}

} // namespace inkvale
