#pragma once

#include "features/story/data/story_graph_bundle.h"


#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

// How the canvas bends edges: downward between stacked nodes, or sideways along a row.
enum class StoryGraphFlowDirection { vertical, freeform };

// How the nodes of one graph kind look.
struct StoryGraphVisualProfile {
    QString nodeShape = QStringLiteral("card"); // "card" or "pill"
    QString edgeStyle = QStringLiteral("bezier"); // "bezier", "straight" or "step"
    bool filled = false;

    bool operator==(const StoryGraphVisualProfile &) const = default;
};

// What the author may do on the canvas.
struct StoryGraphInteractionProfile {
    bool nodesDraggable = false;

    bool operator==(const StoryGraphInteractionProfile &) const = default;
};

// One node's rectangle on the canvas, in logical pixels (y grows downward).
struct StoryGraphNodeFrame {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const StoryGraphNodeFrame &) const = default;
};

struct StoryGraphLayoutContext {
    double availableWidth = 0;
    // Below 640 logical pixels.
    bool compact = false;
};

// Where the nodes go; a node without a frame is not drawn.
struct StoryGraphLayoutSnapshot {
    QHash<QString, StoryGraphNodeFrame> frames;
    StoryGraphFlowDirection flowDirection = StoryGraphFlowDirection::vertical;
};

// The view of one graph kind on the generic canvas.
struct StoryGraphViewContribution {
    using Layout = std::function<StoryGraphLayoutSnapshot(const StoryGraphBundle &, const StoryGraphLayoutContext &)>;

    QString kind;
    StoryGraphVisualProfile visualProfile;
    StoryGraphInteractionProfile interactionProfile;
    Layout layout;
};

// The graph views by graph kind: one contribution per kind, a later one replacing the
// earlier. The library module registers it as a service at start.
class StoryGraphViewRegistry {
public:
    explicit StoryGraphViewRegistry(const QList<std::shared_ptr<const StoryGraphViewContribution>> &contributions = {});

    void registerContribution(std::shared_ptr<const StoryGraphViewContribution> contribution);
    // None for a kind without a view.
    std::shared_ptr<const StoryGraphViewContribution> contributionFor(const QString &kind) const;

private:
    QHash<QString, std::shared_ptr<const StoryGraphViewContribution>> _byKind;
};

// The views the library registers at start, in their order. The built-in graph kinds bring
// theirs with their canvases.
QList<std::shared_ptr<const StoryGraphViewContribution>> builtInStoryGraphViewContributions();

} // namespace inkvale
