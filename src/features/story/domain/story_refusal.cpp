/*
 * Builds the refusals of the story data. The code picks a catalogue key, and the text is looked up
 * with the arguments during construction, so the exception already carries its finished message
 * when thrown.
 */
#include "features/story/domain/story_refusal.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

namespace {

// Four codes borrow texts that exist under other keys; the rest are prefixed, so
// "rhythmTreeMissing" gives "storyRefusal.rhythmTreeMissing".
QString storyRefusalKey(const QString &code) {
    if (code == StoryRefusal::childSummaryBlank) return QStringLiteral("aiRunNoticeChildSummaryEmpty");
    if (code == StoryRefusal::worldEntryBlank) return QStringLiteral("worldEntryFormBlank");
    if (code == StoryRefusal::worldEntryTitleTooLong) return QStringLiteral("worldEntryFormTitleTooLong");
    if (code == StoryRefusal::worldEntryContentTooLong) return QStringLiteral("worldEntryFormContentTooLong");
    return QStringLiteral("storyRefusal.") + code;
}

} // namespace

StoryRefusal::StoryRefusal(const QString &code, const QHash<QString, QString> &args)
    : StateError(code, appText(storyRefusalKey(code), args)) {}

StoryRefusal StoryRefusal::worldEntry(WorldEntryRefusal refusal) {
    switch (refusal) {
    case WorldEntryRefusal::blank: return StoryRefusal(worldEntryBlank);
    case WorldEntryRefusal::titleTooLong: return StoryRefusal(worldEntryTitleTooLong);
    // Leaves the switch for the final return, which also serves a value outside the enumerators.
    case WorldEntryRefusal::contentTooLong: break;
    }
    return StoryRefusal(worldEntryContentTooLong);
}

} // namespace inkvale
