#pragma once

#include "features/editor/presentation/editor_view.h"

#include <functional>

namespace inkvale {

// Reports typed characters, resets and keystrokes from the editor's input without ever
// consuming it. Characters are counted in code points, so an emoji counts once.
class ShellCommittedTextInterceptor : public EditorInputInterceptor {
public:
    ShellCommittedTextInterceptor(std::function<void(int characters, bool composing)> onCommittedText,
                                  std::function<void()> onTypingReset, std::function<void()> onKeystroke);

    void textInserted(const QString &text, bool composing) override;
    // Counts the growth against the replaced text, never below 0.
    void textReplaced(const QString &text, const QString &replaced, bool composing) override;
    void textDeleted() override;
    void nonTextUpdate(bool composing) override;
    // A key of a composition: a keystroke, but nothing counted.
    void composingTextChanged() override;

    static int codePoints(const QString &text);

private:
    void _keystroke() const;

    std::function<void(int, bool)> _onCommittedText;
    std::function<void()> _onTypingReset;
    std::function<void()> _onKeystroke;
};

} // namespace inkvale
