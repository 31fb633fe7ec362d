#pragma once

#include "shared/domain/app_exception.h"

#include <QHash>
#include <QString>

namespace inkvale {

// A change the rhythm tree refuses. `code()` names the reason for the program (and the log);
// the message is the catalogue's text for it in the interface language, so every screen that
// tells a StateError as it stands tells this one in the author's language.
class RhythmTreeRefusal : public StateError {
public:
    explicit RhythmTreeRefusal(const QString &code, const QHash<QString, QString> &args = {});

    // The reasons, each read from the message table under "rhythmTree.refusal.<code>" (the
    // service's two range refusals under the range editor's keys).
    static inline const QString nodeBlockMissing = QStringLiteral("nodeBlockMissing");
    static inline const QString nodeMissing = QStringLiteral("nodeMissing");
    static inline const QString parentMissing = QStringLiteral("parentMissing");
    static inline const QString workTitleBlank = QStringLiteral("workTitleBlank");
    static inline const QString beatTakesNoChildren = QStringLiteral("beatTakesNoChildren");
    static inline const QString endBeforeStart = QStringLiteral("endBeforeStart");
    static inline const QString endLeavesNoRoom = QStringLiteral("endLeavesNoRoom");
    static inline const QString bookNodeUndeletable = QStringLiteral("bookNodeUndeletable");
    static inline const QString bookTakesNoSibling = QStringLiteral("bookTakesNoSibling");
    static inline const QString bookUnmovable = QStringLiteral("bookUnmovable");
    static inline const QString lastStage = QStringLiteral("lastStage");
    static inline const QString lastBeat = QStringLiteral("lastBeat");
    static inline const QString childrenExist = QStringLiteral("childrenExist");
    // Takes {count}: the parent's chapters.
    static inline const QString tooFewChapters = QStringLiteral("tooFewChapters");
    static inline const QString childCount = QStringLiteral("childCount");
    static inline const QString childFieldsBlank = QStringLiteral("childFieldsBlank");
    static inline const QString childTitlesRepeat = QStringLiteral("childTitlesRepeat");
    static inline const QString parentSummaryMissing = QStringLiteral("parentSummaryMissing");
};

} // namespace inkvale
