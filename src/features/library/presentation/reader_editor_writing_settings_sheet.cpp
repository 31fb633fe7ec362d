/*
 * Builds the sheet of writing settings and keeps its controls in step with two separate sources.
 * Style rows write to the controller and are refreshed from it by _refreshStyle when it signals a
 * change. Key sound and autosave controls first change the sheet's own copies, then start a
 * detached task that stores the value through the callback in the inputs. _refreshSettings redraws
 * those controls from the copies, without waiting for the task or reading a result back. The
 * constructor creates the controls before it calls either refresh path, and both rely on that.
 */
#include "features/library/presentation/reader_editor_writing_settings_sheet.h"

#include "app/desktop/desktop_typing_sound_engine.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_labels.h"
#include "features/reader/presentation/reader_editor_sheet_controls.h"
#include "features/reader/application/reader_style_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_panels.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView writingSettingsSource{"ReaderEditorWritingSettingsSheet"};

// The order is shared state: the constructor makes one chip per entry, and _refreshSettings pairs
// chips with styles by index. The list must not differ between the two.
const QList<EditorKeySoundStyle> &writingSettingsSoundStyles() {
    static const QList<EditorKeySoundStyle> items = {EditorKeySoundStyle::typewriter, EditorKeySoundStyle::mechanical,
                                                     EditorKeySoundStyle::soft, EditorKeySoundStyle::wood,
                                                     EditorKeySoundStyle::retro};
    return items;
}

QString writingSettingsText(QLatin1StringView key) { return appText(QString(key)); }

// Rounds to whole milliseconds, so 849.6 reads "850ms".
QString writingSettingsDelayText(double millis) { return QString::number(std::llround(millis)) + QStringLiteral("ms"); }

// The volume is a fraction of one: 0.35 reads "35%".
QString writingSettingsPercentText(double volume) {
    return QString::number(std::llround(volume * 100)) + QStringLiteral("%");
}

// Adding a row to the column makes the content widget its parent, so callers can create rows
// without one.
QWidget *writingSettingsSection(const SharedPanelColors &colors, const QString &title, const QList<QWidget *> &rows,
                                QWidget *parent) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (QWidget *row : rows) column->addWidget(row);
    return new SharedPanelSectionCard(colors, title, content, nullptr, true, parent);
}

// The stored value goes into the coroutine's own frame: nothing it awaits with can vanish
// when the sheet closes meanwhile.
template <typename T>
QCoro::Task<> writingSettingsStore(std::function<QCoro::Task<>(T)> store, T value) {
    // An unset callback is allowed: the change then lives only in the open sheet.
    if (store) co_await store(value);
}

// The engine prepares the sound only after storing has finished, and not at all if storing throws.
// The engine comes in as a plain pointer and not through the sheet, so the sheet may close during
// the wait, but the engine must still exist after it.
QCoro::Task<> writingSettingsStoreStyle(std::function<QCoro::Task<>(EditorKeySoundStyle)> store,
                                        DesktopTypingSoundEngine *engine, EditorKeySoundStyle style) {
    if (store) co_await store(style);
    engine->prepare(style);
}

} // namespace

// A value outside the listed styles gives an empty label.
QString ReaderEditorWritingSettingsSheet::_keySoundStyleLabel(EditorKeySoundStyle style) {
    switch (style) {
    case EditorKeySoundStyle::typewriter: return appText(QStringLiteral("editorKeySoundTypewriter"));
    case EditorKeySoundStyle::mechanical: return appText(QStringLiteral("editorKeySoundMechanical"));
    case EditorKeySoundStyle::soft: return appText(QStringLiteral("editorKeySoundSoft"));
    case EditorKeySoundStyle::wood: return appText(QStringLiteral("editorKeySoundWood"));
    case EditorKeySoundStyle::retro: return appText(QStringLiteral("editorKeySoundRetro"));
    }
    return {};
}

// The copies are initialized from _inputs and not from the parameter, which has been moved from by
// then. This works because _inputs is declared before them in the class; members are initialized
// in declaration order.
ReaderEditorWritingSettingsSheet::ReaderEditorWritingSettingsSheet(ReaderStyleController *controller,
                                                                   ReaderEditorWritingSettingsInputs inputs,
                                                                   const ReaderEditorPalette &palette, QWidget *parent)
    : QWidget(parent), _controller(controller), _inputs(std::move(inputs)), _autosaveEnabled(_inputs.autosaveEnabled),
      _autosaveDelayMillis(double(_inputs.autosaveDelayMillis)), _keySoundEnabled(_inputs.keySoundEnabled),
      _keySoundStyle(_inputs.keySoundStyle), _keySoundVolume(_inputs.keySoundVolume) {
    setObjectName(QStringLiteral("reader-editor-writing-settings-sheet"));
    setAutoFillBackground(true);
    QPalette fill = this->palette();
    fill.setColor(QPalette::Window, palette.surfaceColor);
    setPalette(fill);
    const SharedPanelColors colors = palette.panel();
    // With no controller the rows show a default style, and moving them changes nothing.
    const ReaderStyleState style = controller ? controller->state() : ReaderStyleState();
    // Callbacks given to the rows hold this guard instead of a bare pointer, and test it before
    // touching the sheet.
    QPointer<ReaderEditorWritingSettingsSheet> self(this);

    // Detail
    _fontWeight = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerFontWeight), style.fontWeight, 100, 900, 8,
        QString::number(std::llround(style.fontWeight)),
        [self](double value) {
            // Only the controller is changed here. The row's text is renewed when the controller
            // signals the change and _refreshStyle runs.
            if (self && self->_controller) self->_controller->updateFontWeight(value);
        },
        colors);
    _letterSpacing = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerLetterSpacing), style.letterSpacing, 0, 6, 24,
        QString::number(style.letterSpacing, 'f', 1),
        [self](double value) {
            if (self && self->_controller) self->_controller->updateLetterSpacing(value);
        },
        colors);
    _wordSpacing = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerWordSpacing), style.wordSpacing, 0, 12, 24,
        QString::number(style.wordSpacing, 'f', 1),
        [self](double value) {
            if (self && self->_controller) self->_controller->updateWordSpacing(value);
        },
        colors);
    // The values, the icons and the names further down are parallel lists: entry 2 is right
    // alignment in all three. A new alignment has to be added at the same place in each.
    const QVariantList aligns = {int(ReaderTextAlign::left), int(ReaderTextAlign::center), int(ReaderTextAlign::right),
                                 int(ReaderTextAlign::justify)};
    const QStringList alignIcons = {QStringLiteral("alignLeft"), QStringLiteral("alignCenter"),
                                    QStringLiteral("alignRight"), QStringLiteral("alignJustify")};
    QList<QIcon> icons;
    for (const QString &name : alignIcons) icons << readerEditorSheetIcon(name, colors.text);
    _alignment = new SharedPanelCompactSegmentPicker(
        readerEditorSheetIcon(QStringLiteral("alignJustify"), colors.mutedText), colors, aligns,
        int(style.textAlign), icons, [self](const QVariant &value) {
            if (self && self->_controller) self->_controller->updateTextAlign(ReaderTextAlign(value.toInt()));
        });
    // The icons' names are ids; the author hears and sees the alignment's own name.
    const QList<QLatin1StringView> alignNames = {MessageKeys::writerAlignLeft, MessageKeys::writerAlignCenter,
                                                 MessageKeys::writerAlignRight, MessageKeys::writerAlignJustify};
    // Names are looked up by segment index, so there must be at least as many names as segments.
    for (int i = 0; i < _alignment->segments().size(); ++i) {
        const QString name = writingSettingsText(alignNames.at(i));
        _alignment->segments().at(i)->setAccessibleName(name);
        _alignment->segments().at(i)->setToolTip(name);
    }

    // Structure
    _contentWidth = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerContentWidth), style.maxColumnCount, 1, 3, 2,
        QString::number(style.maxColumnCount),
        [self](double value) {
            if (self && self->_controller)
                self->_controller->updateMaxColumnCount(std::clamp(int(std::lround(value)), 1, 3));
        },
        colors);
    // One slider stands for both side margins. It shows the left one only, so a style with 28 left
    // and 40 right reads 28, and the first move gives both sides the same value.
    _horizontalMargin = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerHorizontalMargin), style.marginLeft, 12, 72, 30,
        QString::number(std::llround(style.marginLeft)),
        [self](double value) {
            if (!self || !self->_controller) return;
            self->_controller->updateMarginLeft(value);
            // Tested again because changing the left margin may run change handlers, and these
            // could close the sheet or remove the controller.
            if (self && self->_controller) self->_controller->updateMarginRight(value);
        },
        colors);
    _topMargin = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::writerTopMargin), style.marginTop, 8, 88, 20,
        QString::number(std::llround(style.marginTop)),
        [self](double value) {
            if (self && self->_controller) self->_controller->updateMarginTop(value);
        },
        colors);

    QList<QWidget *> sections;
    sections << writingSettingsSection(colors, writingSettingsText(MessageKeys::writerDetail),
                                       {_fontWeight, _letterSpacing, _wordSpacing, _alignment}, nullptr);
    sections << writingSettingsSection(colors, writingSettingsText(MessageKeys::writerStructure),
                                       {_contentWidth, _horizontalMargin, _topMargin}, nullptr);

    // Key sounds
    if (_inputs.keySoundsOffered) {
        const QString keySound = appText(QStringLiteral("writerKeySound"));
        _keySoundSwitch = new ReaderEditorSwitchCard(
            keySound, appText(QStringLiteral("writerKeySoundDescription")), _keySoundEnabled,
            [self](bool enabled) {
                if (!self) return;
                // The copy changes first so that the refresh shows the new state at once. The
                // callback is then copied out of the inputs, which lets the storing task run on
                // without the sheet.
                self->_keySoundEnabled = enabled;
                self->_refreshSettings();
                const auto store = self->_inputs.onKeySoundEnabledChanged;
                detachTask(writingSettingsStore<bool>(store, enabled), writingSettingsSource);
            },
            colors);
        _keySoundDetails = new QWidget;
        auto *details = new QVBoxLayout(_keySoundDetails);
        details->setContentsMargins(0, 0, 0, 0);
        details->setSpacing(10);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const EditorKeySoundStyle soundStyle : writingSettingsSoundStyles()) {
            auto *chip = new QPushButton(_keySoundStyleLabel(soundStyle), _keySoundDetails);
            chip->setObjectName(QStringLiteral("key-sound-style-%1").arg(toWire(soundStyle)));
            chip->setAccessibleName(chip->text());
            // A click toggles a checkable button by itself, so clicking the chosen chip would
            // uncheck it. No button group is used; _refreshSettings, called from the click
            // handler, checks the chosen chip again and clears the others.
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            // The colours go in as #RRGGBB, which leaves out any transparency. A checked chip
            // swaps to the accent as background with the surface colour as its text.
            chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                                               " color: %2; background: transparent; }"
                                               "QPushButton:checked { background: %3; color: %4; border-color: %3; }")
                                    .arg(colors.outline.name(), colors.text.name(), colors.accent.name(),
                                         colors.surface.name()));
            connect(chip, &QPushButton::clicked, this, [self, soundStyle] {
                if (!self) return;
                self->_keySoundStyle = soundStyle;
                self->_refreshSettings();
                const auto store = self->_inputs.onKeySoundStyleChanged;
                // Looked up now, while the sheet exists, because the task must not come back to
                // the sheet for it.
                DesktopTypingSoundEngine *engine = &self->_engine();
                detachTask(writingSettingsStoreStyle(store, engine, soundStyle), writingSettingsSource);
            });
            chips->addWidget(chip);
            _styleChips << chip;
        }
        chips->addStretch(1);
        details->addLayout(chips);
        auto *volumeRow = new QHBoxLayout;
        _volume = new ReaderEditorSliderRow(
            appText(QStringLiteral("writerKeySoundVolume")), _keySoundVolume, 0.05, 0.8, 15,
            writingSettingsPercentText(_keySoundVolume),
            [self](double value) {
                if (!self) return;
                self->_keySoundVolume = value;
                // Only this label depends on the volume, so it is set here; _refreshSettings does
                // not touch it.
                self->_volume->valueLabel()->setText(writingSettingsPercentText(value));
                const auto store = self->_inputs.onKeySoundVolumeChanged;
                detachTask(writingSettingsStore<double>(store, value), writingSettingsSource);
            },
            colors);
        auto *preview = new QToolButton(_keySoundDetails);
        preview->setObjectName(QStringLiteral("key-sound-preview"));
        preview->setIcon(readerEditorSheetIcon(QStringLiteral("speaker"), colors.accent));
        preview->setToolTip(appText(QStringLiteral("writerKeySoundPreview")));
        preview->setAccessibleName(preview->toolTip());
        preview->setAutoRaise(true);
        preview->setCursor(Qt::PointingHandCursor);
        // Plays from the sheet's copies, so a style or volume just picked is heard even while it
        // is still being stored.
        connect(preview, &QToolButton::clicked, this, [self] {
            if (self) self->_engine().play(self->_keySoundStyle, self->_keySoundVolume);
        });
        _preview = preview;
        volumeRow->addWidget(_volume, 1);
        volumeRow->addWidget(preview);
        details->addLayout(volumeRow);
        _keySoundSection = writingSettingsSection(colors, keySound, {_keySoundSwitch, _keySoundDetails}, nullptr);
        _keySoundSection->setObjectName(QStringLiteral("key-sound-section"));
        sections << _keySoundSection;
    }

    // Autosave
    _autosaveSwitch = new ReaderEditorSwitchCard(
        writingSettingsText(MessageKeys::settingsAutosaveEnabled), QString(), _autosaveEnabled,
        [self](bool enabled) {
            if (!self) return;
            self->_autosaveEnabled = enabled;
            self->_refreshSettings();
            const auto store = self->_inputs.onAutosaveEnabledChanged;
            detachTask(writingSettingsStore<bool>(store, enabled), writingSettingsSource);
        },
        colors);
    _autosaveDelay = new ReaderEditorSliderRow(
        writingSettingsText(MessageKeys::settingsAutosaveDelay), _autosaveDelayMillis, 300, 2000, 17,
        writingSettingsDelayText(_autosaveDelayMillis),
        [self](double value) {
            if (!self) return;
            self->_autosaveDelayMillis = value;
            self->_refreshSettings();
            const auto store = self->_inputs.onAutosaveDelayChanged;
            // The callback takes whole milliseconds while the sheet's copy keeps the slider's
            // decimal: 849.6 is stored as 850. The label rounds the same way, so the two agree.
            const int millis = int(std::lround(value));
            detachTask(writingSettingsStore<int>(store, millis), writingSettingsSource);
        },
        colors);
    // The row takes ownership of the effect. A new opacity effect starts at 0.7, so the
    // _refreshSettings call below is also what makes the row fully opaque when autosave is on.
    _autosaveDelay->setGraphicsEffect(new QGraphicsOpacityEffect(_autosaveDelay));
    sections << writingSettingsSection(colors, writingSettingsText(MessageKeys::settingsAutosaveEnabled),
                                       {_autosaveSwitch, _autosaveDelay}, nullptr);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody(sections, 24, true, this, 12));
    // Has to follow the building of the autosave controls, which it uses without a null check.
    _refreshSettings();
    // Connected last, since _refreshStyle uses the style rows without null checks. The sheet is
    // the context object, so the connection ends with it.
    if (controller) connect(controller, &ReaderStyleController::changed, this, [self] {
        if (self) self->_refreshStyle();
    });
}

// A given engine is borrowed and not deleted here; it must outlive the sheet and a style task
// still waiting to prepare it.
DesktopTypingSoundEngine &ReaderEditorWritingSettingsSheet::_engine() const {
    return _inputs.soundEngine ? *_inputs.soundEngine : DesktopTypingSoundEngine::instance();
}

// Runs for a change from any source, including this sheet's own sliders, and sets every style row
// again. The texts use the same formats as the constructor, so the two places must be changed
// together.
void ReaderEditorWritingSettingsSheet::_refreshStyle() {
    if (!_controller) return;
    const ReaderStyleState &style = _controller->state();
    _fontWeight->setValue(style.fontWeight, QString::number(std::llround(style.fontWeight)));
    _letterSpacing->setValue(style.letterSpacing, QString::number(style.letterSpacing, 'f', 1));
    _wordSpacing->setValue(style.wordSpacing, QString::number(style.wordSpacing, 'f', 1));
    _alignment->setSelected(int(style.textAlign));
    _contentWidth->setValue(style.maxColumnCount, QString::number(style.maxColumnCount));
    _horizontalMargin->setValue(style.marginLeft, QString::number(std::llround(style.marginLeft)));
    _topMargin->setValue(style.marginTop, QString::number(std::llround(style.marginTop)));
}

// Draws the settings controls from the sheet's copies alone, so it can be called repeatedly.
// Handlers must update their copy before calling it, or the old value is shown.
void ReaderEditorWritingSettingsSheet::_refreshSettings() {
    // The details are hidden and not destroyed, so the chosen style and volume are still there
    // when sounds are switched on again.
    if (_keySoundDetails) _keySoundDetails->setVisible(_keySoundEnabled);
    for (int i = 0; i < _styleChips.size(); ++i) {
        // Setting the check mark in code does not emit clicked, so this does not start another
        // store.
        _styleChips.at(i)->setChecked(writingSettingsSoundStyles().at(i) == _keySoundStyle);
    }
    // The delay is shown under the switch even while autosave is off; a copy of 800 ends the line
    // with ": 800ms".
    _autosaveSwitch->setDescription(writingSettingsText(MessageKeys::settingsAutosaveDelay) + QStringLiteral(": ") +
                                    writingSettingsDelayText(_autosaveDelayMillis));
    _autosaveDelay->valueLabel()->setText(writingSettingsDelayText(_autosaveDelayMillis));
    // Dimmed and deaf while autosave is off.
    _autosaveDelay->setEnabled(_autosaveEnabled);
    // The cast gives null if the row has no opacity effect, and the dimming is then skipped while
    // the enabled state above still applies.
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_autosaveDelay->graphicsEffect())) {
        effect->setOpacity(_autosaveEnabled ? 1.0 : 0.55);
    }
}

} // namespace inkvale
