#pragma once

#include <QString>

namespace inkvale {

struct CoverDesignerLayerEntry;

// A layer's label in the interface language: the slots by their message, a background item
// by its number unless the author renamed it. The canvas and the toolbar both show it.
QString coverLayerLabel(const CoverDesignerLayerEntry &entry);

} // namespace inkvale
