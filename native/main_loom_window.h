#pragma once

#include <QMainWindow>

#include <memory>

namespace inkvale {
class AppEngine;
class MethodChannel;
} // namespace inkvale

// The host's main window: it embeds the application engine and opens the lifecycle
// channel between the host and the application.
class MainLoomWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString lifecycleChannelName = QStringLiteral("com.inkvale/desktop_lifecycle");

    explicit MainLoomWindow(QWidget *parent = nullptr);
    ~MainLoomWindow() override;

    inkvale::AppEngine *engine() const { return _engine; }
    inkvale::MethodChannel *lifecycleChannel() const { return _lifecycleChannel.get(); }

private:
    inkvale::AppEngine *_engine = nullptr;
    std::unique_ptr<inkvale::MethodChannel> _lifecycleChannel;
};
