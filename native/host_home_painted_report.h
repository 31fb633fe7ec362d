#pragma once

#include <QObject>

namespace inkvale {

// For start-up measurements: once any window has first been painted and the event loop has
// turned, writes "first-painted <monotonic clock ns>"; once the bookshelf home has been painted
// with its list of works and the loop has turned after that paint, writes one line to standard
// output, "home-painted <monotonic clock ns> <processor time ns> <thread time ns>", and stops
// watching.
class HostHomePaintedReport : public QObject {
    Q_OBJECT
public:
    // Set to anything but "0" or empty, the program reports; otherwise nothing is watched.
    static constexpr const char *environmentVariable = "INKVALE_REPORT_HOME_PAINTED";

    // Watches when the environment asks for it; the report is then owned by the application.
    static void installFromEnvironment();

    explicit HostHomePaintedReport(QObject *parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _reported = false;
    bool _firstReported = false;
};

} // namespace inkvale
