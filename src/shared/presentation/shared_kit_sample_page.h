#pragma once

#include <QWidget>

#include <functional>

namespace inkvale {

struct AppAppearanceState;

// A page that shows the shared kit in the theme in force: the text styles, cards, buttons
// and fields, the panel and drawer families, and one button per theme preset that hands
// the chosen appearance to `onAppearanceChosen`.
class SharedKitSamplePage : public QWidget {
    Q_OBJECT
public:
    using AppearanceHandler = std::function<void(const AppAppearanceState &)>;

    explicit SharedKitSamplePage(AppearanceHandler onAppearanceChosen = {}, QWidget *parent = nullptr);

    // An icon of one short glyph, for the sample's controls.
    static QIcon glyphIcon(const QString &glyph);

private:
    void _rebuild();

    AppearanceHandler _onAppearanceChosen;
    QWidget *_content = nullptr;
};

} // namespace inkvale
