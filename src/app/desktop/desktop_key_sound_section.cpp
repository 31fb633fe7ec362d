/*
 * Builds the key sound controls and keeps them in step with the settings notifier. A user's change
 * goes out as a detached update of the notifier; its changed signal comes back through _sync,
 * which sets the switch, chips, slider and percentage from the stored state. Showing a stored
 * value must therefore not count as a user's change, or the two directions would feed each other.
 * Without a notifier the controls show the default state and store nothing.
 */
#include "app/desktop/desktop_key_sound_section.h"

#include "app/desktop/desktop_settings_panels.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/settings/application/app_settings_notifier.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace inkvale {

namespace {
constexpr QLatin1StringView keySoundSource{"desktop_key_sound"};
// One slider step in volume: step 1 is 0.05 and step 16 is 0.8.
constexpr double volumeStep = 0.05;

// The chips appear in this order. A new style needs an entry here as well as a label in
// styleLabel.
const std::array<EditorKeySoundStyle, 5> keySoundStyles{EditorKeySoundStyle::typewriter, EditorKeySoundStyle::mechanical,
                                                        EditorKeySoundStyle::soft, EditorKeySoundStyle::wood,
                                                        EditorKeySoundStyle::retro};

// The colours are written into the text when this is called, so the sheet has to be built again
// after a theme change.
QString keySoundChipStyle() {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 5px 12px; color: %2; "
                          "background: transparent; }"
                          "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
        .arg(AppColors::css(scheme.outlineVariant), AppColors::css(scheme.onSurface),
             AppColors::css(scheme.secondaryContainer), AppColors::css(scheme.onSecondaryContainer));
}
} // namespace

QString DesktopKeySoundSection::styleLabel(EditorKeySoundStyle style) {
    switch (style) {
    case EditorKeySoundStyle::typewriter:
        return appText(QStringLiteral("desktopKeySoundTypewriter"));
    case EditorKeySoundStyle::mechanical:
        return appText(QStringLiteral("desktopKeySoundMechanical"));
    case EditorKeySoundStyle::soft:
        return appText(QStringLiteral("desktopKeySoundSoft"));
    case EditorKeySoundStyle::wood:
        return appText(QStringLiteral("desktopKeySoundWood"));
    case EditorKeySoundStyle::retro:
        return appText(QStringLiteral("desktopKeySoundRetro"));
    }
    // Reached for a value outside the enumeration, which gets an empty label.
    return {};
}

DesktopKeySoundSection::DesktopKeySoundSection(std::shared_ptr<AppSettingsNotifier> settings, QWidget *parent)
    : QWidget(parent), _settings(std::move(settings)) {
    setObjectName(QStringLiteral("desktop-key-sound-section"));
    const auto text = [](const char *key) { return appText(QString::fromLatin1(key)); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);

    auto *heading = new QLabel(text("desktopKeySoundHeading"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(13);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);

    _switch = new DesktopSwitchRow(QStringLiteral("keyboard"), text("desktopKeySoundTyping"),
                                   text("desktopKeySoundTypingHint"), this);
    _switch->setObjectName(QStringLiteral("desktop-editor-key-sound"));
    connect(_switch, &QAbstractButton::toggled, this, [this](bool on) {
        if (_settings) detachTask(_settings->updateEditorKeySoundEnabled(on), keySoundSource);
    });
    column->addWidget(_switch);

    _details = new QWidget(this);
    auto *details = new QVBoxLayout(_details);
    details->setContentsMargins(0, 4, 0, 0);
    details->setSpacing(8);
    auto *chips = new QWidget(_details);
    auto *wrap = new SharedWrapLayout(6, 6, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    _styles = new QButtonGroup(this);
    _styles->setExclusive(true);
    for (EditorKeySoundStyle style : keySoundStyles) {
        auto *chip = new QPushButton(styleLabel(style), chips);
        chip->setObjectName(QStringLiteral("desktop-key-sound-") + toWire(style));
        chip->setAccessibleName(chip->text());
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        wrap->addWidget(chip);
        // The enum value serves as the button id: the click handler casts it back to a style, and
        // _sync finds the chip to check by it.
        _styles->addButton(chip, int(style));
    }
    chips->setStyleSheet(keySoundChipStyle());
    // The chips widget is the connection's context, so the lambda and the pointer it holds are
    // dropped when that widget is destroyed.
    connect(ThemeService::instance(), &ThemeService::changed, chips, [chips] { chips->setStyleSheet(keySoundChipStyle()); });
    // idClicked answers clicks but not setChecked, so a chip checked by _sync does not write the
    // style back.
    connect(_styles, &QButtonGroup::idClicked, this, [this](int id) {
        if (_settings) detachTask(_settings->updateEditorKeySoundStyle(EditorKeySoundStyle(id)), keySoundSource);
    });
    details->addWidget(chips);

    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(new QLabel(text("desktopKeySoundVolume"), _details));
    volumeRow->addStretch(1);
    _percent = new QLabel(_details);
    _percent->setObjectName(QStringLiteral("desktop-key-sound-volume-percent"));
    volumeRow->addWidget(_percent);
    details->addLayout(volumeRow);

    _slider = new QSlider(Qt::Horizontal, _details);
    _slider->setObjectName(QStringLiteral("desktop-key-sound-volume"));
    _slider->setAccessibleName(text("desktopKeySoundVolume"));
    // The range is set before valueChanged is connected. A new slider stands at 0, so this call
    // moves it to 1, and a handler connected earlier would store 0.05 just because the panel
    // opened. Starting at 1 also keeps zero volume off the slider.
    _slider->setRange(1, volumeSteps);
    _slider->setSingleStep(1);
    _slider->setPageStep(1);
    // Runs for each step passed during a drag, and each one starts its own update. Step 7 gives
    // 0.35 and the label 35%.
    connect(_slider, &QSlider::valueChanged, this, [this](int step) {
        const double volume = step * volumeStep;
        _percent->setText(QString::number(qRound(volume * 100)) + QLatin1Char('%'));
        if (_settings) detachTask(_settings->updateEditorKeySoundVolume(volume), keySoundSource);
    });
    details->addWidget(_slider);
    column->addWidget(_details);

    if (_settings) connect(_settings.get(), &AppSettingsNotifier::changed, this, [this] { _sync(); });
    // Fills the controls for the first time, as the changed signal reports later changes alone.
    _sync();
}

void DesktopKeySoundSection::_sync() {
    const AppSettingsState value = _settings ? _settings->value() : AppSettingsState();
    _switch->showValue(value.editorKeySoundEnabled);
    _details->setVisible(value.editorKeySoundEnabled);
    // An id without a chip gives null and leaves the selection as it was. Checking one chip
    // unchecks the others, because the group is exclusive.
    if (QAbstractButton *chip = _styles->button(int(value.editorKeySoundStyle))) chip->setChecked(true);
    // The slider only shows the stored volume; syncing never writes it back.
    {
        const QSignalBlocker blocker(_slider);
        // Rounding matters because the division is inexact: 0.15 / 0.05 comes out just under 3 and
        // would be cut to 2. A stored 1.0 gives step 20, which is held at 16.
        _slider->setValue(std::clamp(int(std::lround(value.editorKeySoundVolume / volumeStep)), 1, volumeSteps));
    }
    // Set here because the blocked slider does not run its handler. The label shows the stored
    // volume, not the clamped step: for 1.0 it reads 100% while the slider stands at 0.8.
    _percent->setText(QString::number(qRound(value.editorKeySoundVolume * 100)) + QLatin1Char('%'));
}

} // namespace inkvale
