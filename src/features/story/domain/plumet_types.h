#pragma once

#include "features/story/domain/story_enumerations.h"
#include "shared/domain/plumet_genre.h"

#include <QString>

namespace inkvale {

// What a genre allows, fixed per genre.
struct PlumetGenreCapabilities {
    // The editor with the novel paragraph, scene and dialogue blocks.
    bool novelEditorBlocks = false;
    PlumetDesignSurface designSurface = PlumetDesignSurface::none;
    // Without it a work keeps a single body chapter.
    bool multipleChapters = false;
    // Prefaces and appendices.
    bool specialChapters = false;

    static PlumetGenreCapabilities of(PlumetGenre genre);

    bool operator==(const PlumetGenreCapabilities &) const = default;
};

PlumetRemoteWorkKind remoteWorkKindOf(PlumetGenre genre);

} // namespace inkvale
