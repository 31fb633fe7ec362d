#include "features/migration/domain/legacy_import_files.h"

namespace inkvale {

QString LegacyImportFileException::toString() const {
    return QStringLiteral("LegacyImportFileException(") + code() + QLatin1Char(')');
}

bool isValidLegacyImportIdentifier(const QString &id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                             u == u'.' || u == u'_' || u == u'-';
        if (!allowed) return false;
    }
    return true;
}

bool isValidLegacyImportFingerprint(const QString &fingerprint) {
    if (fingerprint.size() != 64) return false;
    for (const QChar c : fingerprint) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

QString legacyCanonicalChapterPath(const QString &workId, const QString &chapterId) {
    return QStringLiteral("works/") + workId + QStringLiteral("/chapters/") + chapterId + QStringLiteral(".md");
}

} // namespace inkvale
