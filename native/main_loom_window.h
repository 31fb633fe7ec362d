#pragma once

#include <QMainWindow>

#include <memory>

namespace inkvale {
class AppDelegate;
class AppEngine;
class MethodChannel;
} // namespace inkvale

// The host's main window: it embeds the application engine and opens the lifecycle
// channel between the host and the application, handing it to the application delegate.
class MainLoomWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QLatin1StringView lifecycleChannelName{"com.inkvale/desktop_lifecycle"};

    explicit MainLoomWindow(inkvale::AppDelegate *delegate = nullptr, QWidget *parent = nullptr);
    ~MainLoomWindow() override;

    inkvale::AppEngine *engine() const { return _engine; }
    inkvale::MethodChannel *lifecycleChannel() const { return _lifecycleChannel.get(); }

private:
    inkvale::AppEngine *_engine = nullptr;
    std::shared_ptr<inkvale::MethodChannel> _lifecycleChannel;
};
