#pragma once

#include "app/desktop/desktop_typing_sound_engine.h"
#include "app/desktop/desktop_writing_mode_controller.h"

#include <QList>
#include <QString>

namespace inkvale::test {

// Writing modes that record what the editor reports.
class RecordingWritingModeController final : public DesktopWritingModeController {
public:
    bool focusMode() const override { return _focus; }
    bool typewriterMode() const override { return _typewriter; }
    void setFocusMode(bool enabled) override {
        _focus = enabled;
        emit changed();
    }
    void setTypewriterMode(bool enabled) override {
        _typewriter = enabled;
        emit changed();
    }
    void onEditorFocusChanged(bool hasFocus) override { events << QStringLiteral("focus:%1").arg(hasFocus); }
    void onSelectionChanged(bool collapsed) override { events << QStringLiteral("selection:%1").arg(collapsed); }
    void recordTypingActivity(int characters) override { events << QStringLiteral("typed:%1").arg(characters); }
    void resetTypingSession() override { events << QStringLiteral("reset"); }
    void registerChapterTools(QObject *owner, DesktopChapterTools tools) override {
        toolsOwner = owner;
        chapterTools = std::move(tools);
    }
    void unregisterChapterTools(QObject *owner) override {
        if (owner != toolsOwner) return;
        toolsOwner = nullptr;
        chapterTools = {};
    }

    QStringList events;
    QObject *toolsOwner = nullptr;
    DesktopChapterTools chapterTools;

private:
    bool _focus = false;
    bool _typewriter = false;
};

// A sound engine that records what it was asked to prepare and play.
class RecordingTypingSoundEngine final : public DesktopTypingSoundEngine {
public:
    void prepare(EditorKeySoundStyle style) override { prepared << style; }
    void play(EditorKeySoundStyle style, double volume) override { played << std::make_pair(style, volume); }

    QList<EditorKeySoundStyle> prepared;
    QList<std::pair<EditorKeySoundStyle, double>> played;
};

} // namespace inkvale::test
