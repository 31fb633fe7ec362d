#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QWidget;

namespace inkvale {

class AppLocalizations;

// The design graphs a work offers, each standing for one graph kind.
enum class StoryDesignGraphKind { rhythm, world, bond };

// "rhythm_tree", "world" or "bond".
QString storyDesignGraphKindText(StoryDesignGraphKind kind);

struct StoryDesignGraphDescriptor {
    StoryDesignGraphKind kind = StoryDesignGraphKind::rhythm;
    // A name of sharedLineIcon.
    QString icon;
    // 32-bit ARGB.
    quint32 accentColor = 0;

    QString localizedTitle(const AppLocalizations &l10n) const;
    QString localizedSubtitle(const AppLocalizations &l10n) const;
};

// The three descriptors: rhythm tree, world settings, relationships.
const QList<StoryDesignGraphDescriptor> &storyDesignGraphCatalogue();
// The descriptor whose graph kind is exactly this text; none for other kinds.
const StoryDesignGraphDescriptor *findStoryDesignGraphDescriptor(const QString &graphKind);
// The first descriptor of the kind.
const StoryDesignGraphDescriptor &storyDesignGraphDescriptorFor(StoryDesignGraphKind kind);

// The first-use hint of each design graph, from the message tables in the interface language.
struct StoryDesignGraphGuideStrings {
    static StoryDesignGraphGuideStrings of(const QWidget *context);

    // The hint of the graph kind; a general hint for any other kind.
    QString hintForKind(const QString &graphKind) const;
};

} // namespace inkvale
