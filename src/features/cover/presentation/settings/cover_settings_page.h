#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QComboBox;
class QSlider;

namespace inkvale {

class AppPreferences;
struct AppTheme;
class CoverSegmentedChoice;
class SharedPanelSwitch;

// The sample cover of the settings page: its corners and spine effect as the author sets them.
class CoverPreview : public QWidget {
    Q_OBJECT
public:
    CoverPreview(double rightRatio, double leftRatio, QString spineMode, QWidget *parent = nullptr);

    void setValues(double rightRatio, double leftRatio, QString spineMode);
    // The caption under the sample: the mode's label, "off" for any mode it does not know.
    static QString _buildPreviewSummary(const QString &spineMode);
    QString summary() const;
    // Where the sample sits inside the widget.
    QRect sampleRect() const;

    static constexpr int sampleWidth = 120;
    static constexpr int sampleHeight = 160;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double _right;
    double _left;
    QString _mode;
    QLabel *_caption;
};

// How finished covers are framed everywhere (corners, spine) and whether the designer shows
// guides. Each change is written to the preferences at once; a write that fails leaves the
// control as it was and says so.
class CoverSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit CoverSettingsPage(QWidget *parent = nullptr);
    // On another store than the application's (tests, a second profile).
    explicit CoverSettingsPage(std::shared_ptr<AppPreferences> preferences, QWidget *parent = nullptr);

    // Inside a dialog with its own title and close the page shows no bar of its own.
    void setShowsAppBar(bool shows);
    bool showsAppBar() const;

    static SharedPanelColors _buildPanelColors(const AppTheme &theme);
    static constexpr double maxRatio = 0.08;

    // ---- state ----
    bool loaded() const { return _loaded; }
    const QString &format() const { return _format; }
    const QString &aspectRatio() const { return _aspectRatio; }
    double rightRatio() const { return _rightRatio; }
    double leftRatio() const { return _leftRatio; }
    const QString &spineMode() const { return _spineMode; }
    bool showGuides() const { return _showGuides; }

    // ---- controls ----
    CoverSegmentedChoice *formatChoice() const { return _formatChoice; }
    QComboBox *aspectRatioBox() const { return _aspectBox; }
    SharedPanelSwitch *guidesSwitch() const { return _guidesSwitch; }
    CoverSegmentedChoice *spineChoice() const { return _spineChoice; }
    QSlider *rightSlider() const { return _rightSlider; }
    QSlider *leftSlider() const { return _leftSlider; }
    QLabel *rightHint() const { return _rightHint; }
    QLabel *leftHint() const { return _leftHint; }
    CoverPreview *preview() const { return _preview; }

    // ---- handlers ----
    void _load();
    void _saveFormat(const QString &format);
    void _saveRightCornerRatio(double ratio);
    void _saveLeftCornerRatio(double ratio);
    void _saveSpineMode(const QString &mode);
    void _toggleGuides(bool value);

    // The slider's steps: continuous to the eye, 10,000 per unit of ratio.
    static int sliderPosition(double ratio);
    static double ratioAt(int position);
    // "4%": ratio × 100 without decimals.
    static QString percentText(double ratio);

private:
    void _build();
    // Writes one key; on failure puts the old value back, tells the author and returns false.
    bool _write(const QString &key, const QVariant &value);
    // Shows the state in every control, without reporting anything.
    void _show();

    std::shared_ptr<AppPreferences> _preferences;
    bool _loaded = false;
    QString _format = QStringLiteral("png");
    QString _aspectRatio = QStringLiteral("3/4");
    double _rightRatio = 0.04;
    double _leftRatio = 0.02;
    QString _spineMode = QStringLiteral("gradient");
    bool _showGuides = false;

    QWidget *_appBar = nullptr;
    CoverSegmentedChoice *_formatChoice = nullptr;
    QComboBox *_aspectBox = nullptr;
    SharedPanelSwitch *_guidesSwitch = nullptr;
    CoverSegmentedChoice *_spineChoice = nullptr;
    QSlider *_rightSlider = nullptr;
    QSlider *_leftSlider = nullptr;
    QLabel *_rightHint = nullptr;
    QLabel *_leftHint = nullptr;
    CoverPreview *_preview = nullptr;
};

} // namespace inkvale
