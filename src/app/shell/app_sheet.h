#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace inkvale {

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
};

struct AppPopoverConfig {
    QString title;
    int maxWidth = 400;
};

enum class AppSheetForm { dialog, bottomSheet };

// The modal layer a sheet or popover lives in: it covers the window, dims it, and holds
// the surface. Content closes it with a result through pop().
class AppSheetFrame : public QDialog {
    Q_OBJECT
public:
    AppSheetFrame(QWidget *window, AppSheetForm form, bool dismissible);

    void setSurface(QWidget *surface, int maxWidth, std::optional<int> minHeight, std::optional<int> maxHeight);
    void pop(QVariant result = {});
    // Asks to close as the header's close button does; content may refuse through canPop.
    void requestClose();
    std::function<bool()> canPop;

    AppSheetForm form() const { return _form; }
    const std::optional<QVariant> &result() const { return _result; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _placeSurface();

    AppSheetForm _form;
    bool _dismissible;
    QPointer<QWidget> _surface;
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
