#pragma once

#include "shared/domain/app_exception.h"

#include <QString>
#include <QStringView>

namespace inkvale {

// An id that was to become one path segment but could not: it was empty, "." or "..", or
// held a separator, NUL, a control character or an unpaired surrogate.
class InvalidPathSegmentException : public AppException {
public:
    InvalidPathSegmentException(QString label, QString segment);

    const QString &label() const { return _label; }
    const QString &segment() const { return _segment; }

private:
    QString _label;
    QString _segment;
};

// Whether the text can stand as exactly one segment of a path on every platform the
// application writes to, so a path joined from it never leaves its parent folder.
bool isValidPathSegment(QStringView segment);

// Refuses (with an InvalidPathSegmentException, code "path_segment_invalid") every id that
// is not a single path segment; the label names the id in the message ("work id").
// Returns the segment so it can be used in the expression that builds the path.
const QString &validatePathSegment(const QString &segment, const QString &label = QStringLiteral("id"));

} // namespace inkvale
