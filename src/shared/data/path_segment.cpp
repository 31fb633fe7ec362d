/*
 * Checks that a string can serve as one file or directory name, and throws an exception with a
 * printable message when it cannot.
 */
#include "shared/data/path_segment.h"

namespace inkvale {

namespace {
// Control characters are shown escaped so the message stays one readable line.
QString pathSegmentPrintable(const QString &segment) {
    QString out;
    out.reserve(segment.size());
    for (const QChar c : segment) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || QChar::isSurrogate(u)) {
            out += QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

// The base is built first and reads both strings before they are moved into the members.
InvalidPathSegmentException::InvalidPathSegmentException(QString label, QString segment)
    : AppException(QStringLiteral("path_segment_invalid"),
                   QStringLiteral("Invalid %1 \"%2\": not a single path segment").arg(label, pathSegmentPrintable(segment))),
      _label(std::move(label)), _segment(std::move(segment)) {}

bool isValidPathSegment(QStringView segment) {
    // "." and ".." would name the directory itself or its parent; "..." passes.
    if (segment.isEmpty() || segment == u"." || segment == u"..") {
        return false;
    }
    const qsizetype n = segment.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = segment.at(i).unicode();
        if (c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            return false;
        }
        // An unpaired surrogate has no file-name form: it would be written as U+FFFD and
        // collide with another id.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(segment.at(i + 1).unicode())) return false;
            // Steps over the low half, which would otherwise be taken for an unpaired one.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// Returns the very string passed in, so a call fits inside an expression, but the reference lives
// no longer than the argument.
const QString &validatePathSegment(const QString &segment, const QString &label) {
    if (!isValidPathSegment(segment)) {
        throw InvalidPathSegmentException(label, segment);
    }
    return segment;
}

} // namespace inkvale
