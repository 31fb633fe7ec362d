#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

// The rail popup's title row: the title on one line, cut with an ellipsis, and a close button.
class RailPopupHeader : public QWidget {
    Q_OBJECT
public:
    RailPopupHeader(QString title, std::function<void()> onClose, QWidget *parent = nullptr);
    QPushButton *closeButton() const { return _close; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QString _title;
    QLabel *_label = nullptr;
    QPushButton *_close = nullptr;
};

// A small dialog beside the tool rail: 460 wide, 62 from the window's right edge, 12 from its
// top and bottom, at most 86 % of the window's height. A tap outside it, Escape or its close
// button closes it with no value; its content closes it with one.
class DesktopRailPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int popupWidth = 460;
    static constexpr int rightInset = 62;
    static constexpr int edgeInset = 12;
    static constexpr double maxHeightFraction = 0.86;

    DesktopRailPopup(QWidget *window, const QString &title);
    ~DesktopRailPopup() override;

    void setContent(QWidget *content);
    QWidget *surface() const { return _surface; }
    // Completes the popup; later calls change nothing.
    void close(std::optional<QVariant> value = std::nullopt);
    // Closes with no value, as Escape, a tap outside and the close button do, unless
    // `closeGuard` refuses.
    void dismiss();
    std::function<bool()> closeGuard;
    bool isFinished() const { return _finished; }
    const std::optional<QVariant> &result() const { return _result; }
    void open();

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _place();
    void _fade(double from, double to, std::function<void()> done);

    QPointer<QWidget> _window;
    QWidget *_surface = nullptr;
    QWidget *_content = nullptr;
    int _maxHeight = 0;
    bool _finished = false;
    std::optional<QVariant> _result;
    QPointer<QWidget> _opener;
};

// Shows the popup over the window of `context`; the value its content closed it with, none
// when it was dismissed.
QCoro::Task<std::optional<QVariant>> showRailPopup(QWidget *context, QString title,
                                                   std::function<QWidget *(DesktopRailPopup &)> builder);

} // namespace inkvale
