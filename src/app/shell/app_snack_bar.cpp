#include "app/shell/app_snack_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace inkvale {

namespace {

// One snack bar per window, kept at the bottom centre as the window resizes.
class AppSnackBarLabel : public QLabel {
public:
    explicit AppSnackBarLabel(QWidget *window) : QLabel(window) {
        setObjectName(QStringLiteral("appSnackBar"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel#appSnackBar { background: rgba(32, 32, 32, 230); color: white;"
                                     " border-radius: 8px; padding: 10px 16px; }"));
        window->installEventFilter(this);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &QObject::deleteLater);
    }

    void present(const QString &text, std::chrono::milliseconds duration) {
        setText(text);
        _place();
        show();
        raise();
        _timer.start(duration);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) _place();
        return QLabel::eventFilter(watched, event);
    }

private:
    void _place() {
        QWidget *window = parentWidget();
        const int width = std::min(560, window->width() - 32);
        setFixedWidth(std::max(120, width));
        adjustSize();
        move((window->width() - this->width()) / 2, window->height() - height() - 24);
    }

    QTimer _timer;
};

} // namespace

bool AppSnackBar::show(QWidget *context, const QString &text, std::chrono::milliseconds duration) {
    QWidget *window = context ? context->window() : nullptr;
    if (!window) return false;
    auto *existing = window->findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
    auto *label = existing ? static_cast<AppSnackBarLabel *>(existing) : new AppSnackBarLabel(window);
    label->present(text, duration);
    return true;
}

} // namespace inkvale
