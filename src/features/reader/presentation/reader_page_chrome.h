#pragma once

#include "app/platform/ui_task.h"
#include "features/reader/application/reader_device_services.h"
#include "features/reader/presentation/reader_colors.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace inkvale {

class ReaderBookSession;
class ReaderChrome;
class ReaderDrawer;
class ReaderMarks;
class ReaderNavigator;
class ReaderProgressTracker;
class ReaderRemoteActions;
class ReaderStyleController;
struct ReaderDrawerInputs;
struct ReaderPageServices;

// The reader's bars and what they open: the drawer, the settings sheet and the bottom bar's
// typeface, brightness and position sheets; it shows or hides the bars and stores the reading
// style after each change made there.
class ReaderPageChrome : public QObject {
    Q_OBJECT
public:
    static constexpr int styleSaveSpacingMs = 100;

    struct Parts {
        QWidget &host;
        ReaderBookSession &session;
        ReaderNavigator &navigator;
        ReaderProgressTracker &progress;
        ReaderMarks &marks;
        ReaderRemoteActions &remote;
        ReaderStyleController &style;
        const ReaderPageServices &services;
    };

    // The bars are made here as children of the host; the drawer is made by makeDrawer().
    explicit ReaderPageChrome(Parts parts);
    ~ReaderPageChrome() override;

    // The drawer over everything else of the host: made after the host's other layers.
    void makeDrawer();
    ReaderChrome *bars() const { return _bars; }
    ReaderDrawer *drawer() const { return _drawer; }
    bool isVisible() const { return _visible; }
    // Without drawing the bars again.
    void setVisible(bool visible) { _visible = visible; }
    void toggle();
    double topInset() const { return _stableTopInset; }
    ReaderColors colors() const;
    ReaderColors surfaceColors() const;

    // The bars again from the page's state.
    void apply();
    void openDrawer(int tab);
    void refreshDrawer();
    UiTask<> showSettings();
    UiTask<> showTypesetSheet();
    UiTask<> showBrightnessSheet();
    UiTask<> showReadingControls();
    // A stored picture's path, or none (cancelled, or refused: then a snack bar says so).
    static UiTask<std::optional<QString>> pickBackgroundImage(QPointer<ReaderPageChrome> self);
    UiTask<> persistStyle();
    // The page goes: a style asked for while a write ran is written after it, and the
    // screen's brightness is given back.
    void leave();

private:
    ReaderDrawerInputs _buildDrawerInputs();
    void _onSettingsChanged();
    // After one change from a quick sheet: store the style.
    void _onQuickStyleChanged();

    Parts _parts;
    ReaderChrome *_bars = nullptr;
    ReaderDrawer *_drawer = nullptr;
    bool _visible = false;
    double _stableTopInset = 0;
    int _drawerTab = 0;
    ReaderScreenBrightnessService _brightnessService;
    bool _styleSaveRunning = false;
    bool _styleSaveAgain = false;
    std::optional<qint64> _lastStyleSaveStartMs;
};

} // namespace inkvale
