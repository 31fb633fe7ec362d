/*
 * Maps each genre to its fixed capabilities and to its remote work kind through two independent
 * switches, so a new genre needs a case in both.
 */
#include "features/story/domain/plumet_types.h"

namespace inkvale {

PlumetGenreCapabilities PlumetGenreCapabilities::of(PlumetGenre genre) {
    switch (genre) {
    // The braces fill the members in declaration order; the last two are both bools, so swapping
    // multipleChapters and specialChapters would still compile.
    case PlumetGenre::longNovel: return {true, PlumetDesignSurface::full, true, true};
    case PlumetGenre::mediumShort: return {true, PlumetDesignSurface::none, false, false};
    case PlumetGenre::ebook: return {false, PlumetDesignSurface::rhythmOnly, true, true};
    case PlumetGenre::article: return {false, PlumetDesignSurface::none, false, false};
    }
    // Reached only by a value outside the four genres; it gets the struct's defaults, which allow
    // nothing.
    return {};
}

PlumetRemoteWorkKind remoteWorkKindOf(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return PlumetRemoteWorkKind::novel;
    case PlumetGenre::mediumShort: return PlumetRemoteWorkKind::mediumShort;
    case PlumetGenre::ebook: return PlumetRemoteWorkKind::ebook;
    case PlumetGenre::article: return PlumetRemoteWorkKind::article;
    }
    return PlumetRemoteWorkKind::novel;
}

} // namespace inkvale
