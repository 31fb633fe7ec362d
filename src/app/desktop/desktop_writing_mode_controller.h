#pragma once

#include <QObject>

namespace inkvale {

// The desktop writing modes as the chapter editor sees them: two flags it reads, and the
// typing and focus events it reports for the automatic immersion.
class DesktopWritingModeController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool focusMode() const = 0;
    virtual bool typewriterMode() const = 0;
    virtual void setFocusMode(bool enabled) = 0;
    virtual void setTypewriterMode(bool enabled) = 0;

    virtual void onEditorFocusChanged(bool hasFocus) = 0;
    virtual void onSelectionChanged(bool collapsed) = 0;
    // Committed typing; 25 or more characters at once count as pasting. Never fails.
    virtual void recordTypingActivity(int characters) = 0;
    // Forgets the current typing session. Never fails.
    virtual void resetTypingSession() = 0;

signals:
    void changed();
};

} // namespace inkvale
