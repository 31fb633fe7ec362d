/*
 * Keeps the reader's current style as a shared immutable snapshot. A setter fills a
 * `ReaderStyleChanges`, `update` copies the current state with that change, and `updateState`
 * installs the copy and emits `changed`. Earlier snapshots are not altered, so the holder of an
 * old handle keeps a consistent style.
 */
#pragma once

#include "features/reader/domain/reader_style_state.h"

#include <QObject>

#include <memory>

namespace inkvale {

// Holds the reader's style and tells its observers on every change. Every setter builds a
// new state, so it notifies even when the value is unchanged; updateState with the very
// state in force changes nothing.
class ReaderStyleController : public QObject {
    Q_OBJECT
public:
    // A null `initialState` is replaced by a default-built state.
    explicit ReaderStyleController(std::shared_ptr<const ReaderStyleState> initialState = nullptr,
                                   QObject *parent = nullptr);

    // Dereferenced unchecked, because the constructor and `updateState` both keep null out. The
    // reference belongs to the state in force and may dangle after the next change; `stateHandle`
    // is the way to hold a style longer.
    const ReaderStyleState &state() const { return *_state; }
    std::shared_ptr<const ReaderStyleState> stateHandle() const { return _state; }

    void updateState(std::shared_ptr<const ReaderStyleState> state);
    // Several fields set in one `changes` give one signal, where separate setters would give one
    // each.
    void update(const ReaderStyleChanges &changes);

    void updateTheme(ReaderThemePreset value) { update({.themePreset = value}); }
    // Choosing a preset family drops the custom font.
    void updateFontFamily(ReaderFontFamilyPreset value);
    // The value is wrapped in a second optional so that an empty one clears the font instead of
    // meaning "no change".
    void updateCustomFontFamily(std::optional<QString> value) { update({.customFontFamily = std::make_optional(std::move(value))}); }
    void updateFontSize(double value) { update({.fontSize = value}); }
    void updateLineHeight(double value) { update({.lineHeight = value}); }
    void updateParagraphSpacing(double value) {
        // The one setter that adjusts its input; the others pass the value on as given.
        update({.paragraphSpacing = normalizeReaderParagraphSpacingEm(value)});
    }
    void updateMarginTop(double value) { update({.marginTop = value}); }
    void updateMarginBottom(double value) { update({.marginBottom = value}); }
    void updateMarginLeft(double value) { update({.marginLeft = value}); }
    void updateMarginRight(double value) { update({.marginRight = value}); }
    void updateLetterSpacing(double value) { update({.letterSpacing = value}); }
    void updateWordSpacing(double value) { update({.wordSpacing = value}); }
    void updateFontWeight(double value) { update({.fontWeight = value}); }
    void updateTextAlign(ReaderTextAlign value) { update({.textAlign = value}); }
    void updateTextIndent(double value) { update({.textIndent = value}); }
    void updateTextIndentEnabled(bool value) { update({.textIndentEnabled = value}); }
    void updateMaxColumnCount(int value) { update({.maxColumnCount = value}); }
    void updateBackgroundImagePath(std::optional<QString> value) {
        update({.backgroundImagePath = std::make_optional(std::move(value))});
    }
    void updateBackgroundOpacity(double value) { update({.backgroundOpacity = value}); }
    void updatePageBrightness(double value) { update({.pageBrightness = value}); }
    void updateShowHeader(bool value) { update({.showHeader = value}); }
    void updateShowFooter(bool value) { update({.showFooter = value}); }
    void updateImmersive(bool value) { update({.immersive = value}); }
    void updateTtsRate(double value) { update({.ttsRate = value}); }
    void updateTtsVoiceName(std::optional<QString> value) { update({.ttsVoiceName = std::make_optional(std::move(value))}); }
    void updateTtsHighlightEnabled(bool value) { update({.ttsHighlightEnabled = value}); }

signals:
    // Carries no value; receivers read `state()` or `stateHandle()`.
    void changed();

private:
    std::shared_ptr<const ReaderStyleState> _state;
};

} // namespace inkvale
