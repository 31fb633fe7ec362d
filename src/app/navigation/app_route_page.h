#pragma once

#include "app/navigation/app_router_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace inkvale {

// One page of a navigator: the route's view and how it stacks. An opaque page hides the
// pages below it; a page that is not opaque (a dialog) lets them show through.
class AppRoutePage : public QWidget {
    Q_OBJECT
public:
    AppRoutePage(AppRouterState state, QWidget *content, bool opaque = true, QWidget *parent = nullptr);

    const AppRouterState &state() const { return _state; }
    // The router moved the page to another address of its route.
    void setState(AppRouterState state) { _state = std::move(state); }
    bool isOpaque() const { return _opaque; }
    QWidget *content() const { return _content; }
    // For a page made without content: puts `content` in it, so that content built inside the
    // page (styled once, where it stays) is laid out as content given to the constructor is.
    void setContent(QWidget *content);

protected:
    AppRouterState _state;
    bool _opaque;
    QPointer<QWidget> _content;
};

// A page built the first time it is shown or asked for: the router's first page under a cover
// (the desktop's bookshelf home over the library's start list) costs nothing until then.
class AppDeferredRoutePage : public AppRoutePage {
    Q_OBJECT
public:
    // `build` is given this page, to build the page inside it.
    AppDeferredRoutePage(AppRouterState state, std::function<AppRoutePage *(QWidget *host)> build,
                         QWidget *parent = nullptr);

    bool isBuilt() const { return !_build; }
    // Builds the page now unless it is built; the page built (its content is this one's).
    AppRoutePage *ensureBuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<AppRoutePage *(QWidget *host)> _build;
};

// The desktop sign-in pages: a dimmed, undismissable barrier over the current page with
// the page in a centred dialog, keyed "desktop-auth-modal". It behaves like the app's sheets:
// focus moves into the dialog when it opens, Tab stays inside, shortcuts of the page below do
// not fire and, when it goes, focus returns to what had it. It fades in over 180 ms and out
// over 150 ms.
class AppDesktopAuthModalPage : public AppRoutePage {
    Q_OBJECT
public:
    static constexpr int fadeInMs = 180;
    static constexpr int fadeOutMs = 150;

    AppDesktopAuthModalPage(AppRouterState state, QWidget *content, QWidget *parent = nullptr);
    ~AppDesktopAuthModalPage() override;

    // The dialog box for a window of that size: 32 less each way, clamped to 320..560 by
    // 360..680.
    static QSize boxSizeFor(const QSize &window);
    QWidget *dialog() const { return _dialog; }
    qreal opacity() const { return _opacity; }

    // Leaves a picture of the page over `navigator` that fades out and then goes; the page
    // itself is removed at once.
    static void fadeOutOver(QWidget *page, QWidget *navigator);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool _isTopmost() const;
    QList<QWidget *> _focusables() const;
    void _focusFirst();
    void _setOpacity(qreal opacity);
    void _release();

    QWidget *_dialog = nullptr;
    QPointer<QWidget> _opener;
    bool _opened = false;
    qreal _opacity = 1.0;
};

// The router's page for an address that leads nowhere: "routeNotFound: <address>".
class AppRouteErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit AppRouteErrorPage(QString address, QWidget *parent = nullptr);
    QString text() const;

private:
    void _retranslate();
    QString _address;
    QLabel *_label = nullptr;
};

} // namespace inkvale
