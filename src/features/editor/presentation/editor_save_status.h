#pragma once

#include <QColor>
#include <QWidget>

class QSequentialAnimationGroup;
class QVariantAnimation;

namespace inkvale {

struct AppTheme;

// The three save states of an open chapter.
enum class EditorSaveStatus {
    saved,   // the stored body matches the editor
    saving,  // a save is running
    unsaved, // changes are not stored yet (also after a failed save)
};

// A small filled dot in the outline colour when saved and the error colour otherwise; while
// saving it pulses between 0.28 and full opacity. It has no accessible label of its own: the
// summary around it names the state.
class EditorSaveStatusDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultSize = 8;
    static constexpr double pulseLowOpacity = 0.28;
    static constexpr int pulseDurationMs = 900;

    explicit EditorSaveStatusDot(EditorSaveStatus status = EditorSaveStatus::saved, int size = defaultSize,
                                 QWidget *parent = nullptr);
    ~EditorSaveStatusDot() override;

    EditorSaveStatus status() const { return _status; }
    // The same status again leaves the pulse where it is.
    void setStatus(EditorSaveStatus status);
    int dotSize() const { return _size; }
    double opacity() const { return _opacity; }
    bool isPulsing() const;
    QColor color() const;
    // One way of the pulse (0.28 to 1.0); it is played forward, then back, and repeats.
    const QVariantAnimation *pulse() const { return _rise; }

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _syncAnimation();

    EditorSaveStatus _status;
    int _size;
    double _opacity = 1.0;
    QSequentialAnimationGroup *_animation = nullptr;
    QVariantAnimation *_rise = nullptr;
};

} // namespace inkvale
