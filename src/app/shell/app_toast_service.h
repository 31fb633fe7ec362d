#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace inkvale {

enum class AppToastStyle { success, error, info };

// Short notices in an overlay at the top of the main window, each with a close button,
// closing by themselves (success and info after 3 s, errors after 4 s).
class AppToastService {
public:
    virtual ~AppToastService() = default;
    void showSuccess(const QString &title, const std::optional<QString> &description = std::nullopt);
    void showError(const QString &title, const std::optional<QString> &description = std::nullopt);
    void showInfo(const QString &title, const std::optional<QString> &description = std::nullopt);

    static std::chrono::milliseconds durationOf(AppToastStyle style);

protected:
    virtual void show(AppToastStyle style, const QString &title, const std::optional<QString> &description);
};

// The stack of toasts laid over a window.
class AppToastOverlay : public QWidget {
    Q_OBJECT
public:
    explicit AppToastOverlay(QWidget *window);
    static AppToastOverlay *of(QWidget *window);

    void addToast(AppToastStyle style, const QString &title, const std::optional<QString> &description);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _relayout();
};

} // namespace inkvale
