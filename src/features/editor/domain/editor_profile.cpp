/*
 * Converts a profile to text and back with an exact, case-sensitive match on "document", so
 * "Document" reads as novel.
 */
#include "features/editor/domain/editor_profile.h"

namespace inkvale {

QString editorProfileToWire(EditorProfile profile) {
    return profile == EditorProfile::document ? QStringLiteral("document") : QStringLiteral("novel");
}

EditorProfile editorProfileFromWire(const QString &wire) {
    return wire == QLatin1String("document") ? EditorProfile::document : EditorProfile::novel;
}

} // namespace inkvale
