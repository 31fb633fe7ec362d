#pragma once

#include "features/story/domain/story_enumerations.h"

#include <QString>

namespace inkvale {

enum class PlumetGenre { longNovel, mediumShort, ebook, article };

QString toStorage(PlumetGenre genre);
// Unknown names read as `longNovel`.
PlumetGenre plumetGenreFromStorage(const QString &name);
QString enumText(PlumetGenre genre);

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

enum class PlumetChapterKind { chapter, preface, appendix };

QString toStorage(PlumetChapterKind kind);
// Unknown names read as `chapter`.
PlumetChapterKind plumetChapterKindFromStorage(const QString &name);
QString enumText(PlumetChapterKind kind);

} // namespace inkvale
