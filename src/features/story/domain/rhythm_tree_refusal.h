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
    static constexpr QLatin1StringView nodeBlockMissing{"nodeBlockMissing"};
    static constexpr QLatin1StringView nodeMissing{"nodeMissing"};
    static constexpr QLatin1StringView parentMissing{"parentMissing"};
    static constexpr QLatin1StringView workTitleBlank{"workTitleBlank"};
    static constexpr QLatin1StringView beatTakesNoChildren{"beatTakesNoChildren"};
    static constexpr QLatin1StringView endBeforeStart{"endBeforeStart"};
    static constexpr QLatin1StringView endLeavesNoRoom{"endLeavesNoRoom"};
    static constexpr QLatin1StringView bookNodeUndeletable{"bookNodeUndeletable"};
    static constexpr QLatin1StringView bookTakesNoSibling{"bookTakesNoSibling"};
    static constexpr QLatin1StringView bookUnmovable{"bookUnmovable"};
    static constexpr QLatin1StringView lastStage{"lastStage"};
    static constexpr QLatin1StringView lastBeat{"lastBeat"};
    static constexpr QLatin1StringView childrenExist{"childrenExist"};
    // Takes {count}: the parent's chapters.
    static constexpr QLatin1StringView tooFewChapters{"tooFewChapters"};
    static constexpr QLatin1StringView childCount{"childCount"};
    static constexpr QLatin1StringView childFieldsBlank{"childFieldsBlank"};
    static constexpr QLatin1StringView childTitlesRepeat{"childTitlesRepeat"};
    static constexpr QLatin1StringView parentSummaryMissing{"parentSummaryMissing"};
};

} // namespace inkvale
