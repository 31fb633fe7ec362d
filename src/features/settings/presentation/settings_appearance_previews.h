#pragma once

#include "app/app_appearance.h"

#include <QWidget>

namespace inkvale {

// The appearance tile's preview: a 32 by 20 swatch of the theme beside a 32 by 20 thumbnail
// of the page background (a built-in texture, the author's own picture, or a no-image mark).
class SettingsAppearanceSelectionPreview : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAppearanceSelectionPreview(const AppAppearanceState &appearance, QWidget *parent = nullptr);

    // The picture the background thumbnail shows; empty for no background.
    QString backgroundSource() const { return _backgroundSource; }

private:
    QString _backgroundSource;
};

} // namespace inkvale
