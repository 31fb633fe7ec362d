/*
 * Holds the fixed list of design graphs and finds entries in it by kind text or enum value. A
 * descriptor keeps only its kind, icon and colour; title and subtitle are chosen from the kind
 * when asked for, so they follow the localizations passed in. The guide hints use a table of their
 * own, keyed by the same kind texts but covering more kinds.
 */
#include "features/story/presentation/story_design_graph_catalogue.h"

#include "app/platform/platform_profile.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"

namespace inkvale {

// These texts are what findStoryDesignGraphDescriptor compares with, and the hint table below
// repeats them, so a changed spelling has to be changed there too.
QString storyDesignGraphKindText(StoryDesignGraphKind kind) {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return QStringLiteral("rhythm_tree");
    case StoryDesignGraphKind::world: return QStringLiteral("world");
    case StoryDesignGraphKind::bond: return QStringLiteral("bond");
    }
    return {};
}

QString StoryDesignGraphDescriptor::localizedTitle(const AppLocalizations &l10n) const {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return l10n.designGraphRhythmTitle();
    case StoryDesignGraphKind::world: return l10n.designGraphWorldTitle();
    case StoryDesignGraphKind::bond: return l10n.designGraphBondTitle();
    }
    return {};
}

QString StoryDesignGraphDescriptor::localizedSubtitle(const AppLocalizations &l10n) const {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return l10n.designGraphRhythmSubtitle();
    case StoryDesignGraphKind::world: return l10n.designGraphWorldSubtitle();
    case StoryDesignGraphKind::bond: return l10n.designGraphBondSubtitle();
    }
    return {};
}

const QList<StoryDesignGraphDescriptor> &storyDesignGraphCatalogue() {
    // Built on the first call and kept until the program ends, so the pointers and references the
    // two lookups return stay valid.
    static const QList<StoryDesignGraphDescriptor> catalogue = {
        {StoryDesignGraphKind::rhythm, QStringLiteral("timeline"), 0xFF5A67D8u},
        {StoryDesignGraphKind::world, QStringLiteral("globe"), 0xFF3B82F6u},
        {StoryDesignGraphKind::bond, QStringLiteral("hub"), 0xFFEC4899u},
    };
    return catalogue;
}

const StoryDesignGraphDescriptor *findStoryDesignGraphDescriptor(const QString &graphKind) {
    for (const StoryDesignGraphDescriptor &descriptor : storyDesignGraphCatalogue()) {
        // The match is exact and case-sensitive: "rhythm_tree" is found, while "rhythm", "power"
        // and an empty text end in nullptr.
        if (storyDesignGraphKindText(descriptor.kind) == graphKind) return &descriptor;
    }
    return nullptr;
}

const StoryDesignGraphDescriptor &storyDesignGraphDescriptorFor(StoryDesignGraphKind kind) {
    for (const StoryDesignGraphDescriptor &descriptor : storyDesignGraphCatalogue()) {
        if (descriptor.kind == kind) return descriptor;
    }
    // A value without an entry yields the rhythm descriptor, so callers get a reference without a
    // null check. This relies on the list not being empty.
    return storyDesignGraphCatalogue().first();
}

StoryDesignGraphGuideStrings StoryDesignGraphGuideStrings::of(const QWidget *) { return {}; }

QString StoryDesignGraphGuideStrings::hintForKind(const QString &graphKind) const {
    // Wider than the catalogue: "power" and "faction" have a hint here but no descriptor.
    static const std::pair<const char *, const char *> hints[] = {
        {"world", "designGraphGuideHintWorld"}, {"rhythm_tree", "designGraphGuideHintRhythmTree"},
        {"bond", "designGraphGuideHintBond"},   {"power", "designGraphGuideHintPower"},
        {"faction", "designGraphGuideHintFaction"},
    };
    // Compares exactly, so "World" misses the "world" entry and falls through to the general hint.
    for (const auto &[kind, key] : hints) {
        if (graphKind == QLatin1String(kind)) return appText(QString::fromLatin1(key));
    }
    return appText(QStringLiteral("designGraphGuideHintGeneral"));
}

} // namespace inkvale
