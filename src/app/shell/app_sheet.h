#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;

namespace inkvale {

enum class AppSheetForm { dialog, bottomSheet };

struct AppSheetConfig {
    QString title;
    int maxWidth = 640;
    bool showDragHandle = true;
    bool showHeader = true;
    std::optional<double> maxHeightFraction;
    std::optional<double> minHeightFraction;
    QString contentKey;
    bool dismissible = true;
    bool dragEnabled = true;
    int headerSpacing = 12;
    // The panel's colour in place of the theme's surface (sheets in a screen's own palette).
    std::optional<QColor> surfaceColor;
    // The form whatever the window's width (a sheet that belongs to the bottom of the window).
    std::optional<AppSheetForm> form;
};

struct AppPopoverConfig {
    QString title;
    int maxWidth = 400;
};

// The modal layer a sheet or popover lives in: a child of the host window that covers it,
// dims the page under a scrim and holds the opaque surface. It is drawn by the window itself,
// so it looks the same with or without a compositor. While it is the topmost layer of its
// window, focus stays inside it (Tab cycles through the surface) and shortcuts of the page
// below do not fire; on close, focus goes back to the widget that had it. Content closes it
// with a result through pop().
class AppSheetFrame : public QWidget {
    Q_OBJECT
public:
    AppSheetFrame(QWidget *window, AppSheetForm form, bool dismissible);
    ~AppSheetFrame() override;

    void setSurface(QWidget *surface, int maxWidth, std::optional<int> minHeight, std::optional<int> maxHeight);
    QWidget *surface() const { return _surface; }
    // Paints the panel in another colour from now on (a sheet whose own colours follow a
    // choice made in it).
    void setSurfaceColor(const QColor &color);
    // Shows the layer over its window and moves focus into the surface.
    void open();
    void pop(QVariant result = {});
    // Asks to close as the header's close button does; content may refuse through canPop.
    void requestClose();
    // Closes without a result, as a tap on the barrier does.
    void reject();
    // Closes without a result and leaves the keyboard where it is: what opened the layer is
    // being torn down, and its window with it.
    void abandon();
    std::function<bool()> canPop;
    // Runs on Escape in place of the close a dismissible layer does; a layer its barrier does
    // not close may still leave on Escape this way.
    std::function<void()> escapeAction;

    AppSheetForm form() const { return _form; }
    const std::optional<QVariant> &result() const { return _result; }
    bool isFinished() const { return _finished; }

    // The open layer on top in this window, or nothing.
    static AppSheetFrame *topmostIn(const QWidget *window);
    // Of the focusable widgets in chain order, the one a sheet focuses when it opens: the first
    // text field, else the default button, else the first button of the content.
    static QWidget *firstFocusOf(const QList<QWidget *> &candidates);
    // What a modal layer traps the keyboard in: the widgets inside `container` that Tab reaches,
    // in chain order.
    static QList<QWidget *> focusablesIn(const QWidget *container);
    // Tab and Shift+Tab inside those widgets, wrapping round; false when there are none.
    static bool cycleFocus(const QList<QWidget *> &candidates, bool next);
    // The widget a shortcut or an action belongs to, for blocking the page below a layer.
    static QWidget *shortcutOwner(QObject *watched);
    // A control of the window itself (a caption's minimise, maximise or close button) that stays
    // usable above a modal layer: the scrim leaves it undimmed and a click on it reaches it. A
    // run under way must never keep the author from closing the window.
    static void markWindowControl(QAbstractButton *control);

signals:
    void finished();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _placeSurface();
    void _finish();
    bool _isTopmost() const;
    QList<QWidget *> _focusables() const;
    void _focusFirst();
    // The window controls of the host shown now, in this layer's coordinates.
    QList<std::pair<QAbstractButton *, QRect>> _windowControls() const;

    AppSheetForm _form;
    bool _dismissible;
    bool _finished = false;
    bool _returnsKeyboard = true;
    QPointer<QWidget> _host;
    QPointer<QWidget> _surface;
    QPointer<QWidget> _opener;
    int _maxWidth = 640;
    std::optional<int> _minHeight;
    std::optional<int> _maxHeight;
    std::optional<QVariant> _result;
};

// The one way screens open modal sheets: a centred dialog on the desktop or a wide window,
// a bottom sheet on a phone-width one.
class AppSheet {
public:
    using Builder = std::function<QWidget *(AppSheetFrame &frame)>;

    // The content's result, or nothing when the sheet was dismissed.
    static QCoro::Task<std::optional<QVariant>> show(QWidget *context, AppSheetConfig config, Builder builder);
    static QCoro::Task<std::optional<QVariant>> showContent(QWidget *context, Builder builder,
                                                            QString contentKey = {}, double heightFraction = 0.7);

    static AppSheetForm formFor(const QWidget *context);
    static AppSheetForm formFor(bool desktopSurface, double windowWidth);
};

// The share of the screen height a header-less sheet's content takes; on a phone 48 logical
// pixels come off.
double appSheetContentHeightFraction(const QWidget *context, double fraction = 0.7);
double appSheetContentHeightFraction(bool mobile, double screenHeight, double fraction);

class AppPopover {
public:
    using Builder = AppSheet::Builder;
    static QCoro::Task<std::optional<QVariant>> show(QWidget *context, AppPopoverConfig config, Builder builder,
                                                     bool preferDialog = false);
};

} // namespace inkvale
