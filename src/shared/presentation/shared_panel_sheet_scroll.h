#pragma once

#include <QScrollArea>

namespace inkvale {

// Asks for the whole height of its content, so a sheet grows to fit it before it scrolls
// (a plain scroll area asks for a fixed few hundred pixels).
class SharedPanelSheetScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};

} // namespace inkvale
