/*
 * Keeps one boolean per graph kind in the application's preferences, with the check and the mark
 * going through one key helper so that they agree. Without a preferences object, the check answers
 * false and the mark does nothing.
 */
#include "features/story/data/story_graph_guide_store.h"

#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"

#include <exception>

namespace inkvale {

StoryGraphGuideStore::StoryGraphGuideStore(std::shared_ptr<AppPreferences> preferences)
    : _preferences(std::move(preferences)) {}

QCoro::Task<std::shared_ptr<StoryGraphGuideStore>> StoryGraphGuideStore::create() {
    co_return std::make_shared<StoryGraphGuideStore>(AppPreferences::shared());
}

QString StoryGraphGuideStore::_storageKey(const QString &graphKind) {
    // The kind is appended unchanged, so "bond" gives "story_graph_guide_dismissed_v1_bond".
    // Changing the prefix would orphan the stored flags, and dismissed guides would show again.
    return QStringLiteral("story_graph_guide_dismissed_v1_") + graphKind;
}

bool StoryGraphGuideStore::isDismissed(const QString &graphKind) const {
    if (!_preferences) return false;
    try {
        return _preferences->getBool(_storageKey(graphKind)).value_or(false);
    } catch (const std::exception &) {
        return false;
    }
}

QCoro::Task<> StoryGraphGuideStore::markDismissed(QString graphKind) {
    if (!_preferences) co_return;
    try {
        _preferences->setValue(_storageKey(graphKind), true);
        _preferences->sync();
    } catch (const std::exception &error) {
        // The guide only shows again next time; nothing the author must be told about.
        AppDiagnostics::log(QStringLiteral("[graph] guide flag not stored: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace inkvale
