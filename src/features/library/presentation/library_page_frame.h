#pragma once

#include "features/story/domain/plumet_types.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QToolButton;

namespace inkvale {

class AppGlassAppBar;
struct AppThemeTokens;
class SharedText;

// The kind of library page a frame is built for. No page builds one with `chapter`.
enum class LibraryPageKind { home, genre, work, chapter, archive, trash, mine, modelEssays };

// Everything a page hands its frame; fixed when the frame is built. Every page sets both
// flags and `scrollable` itself.
struct LibraryPageFrameConfig {
    LibraryPageKind pageKind = LibraryPageKind::home;
    QWidget *body = nullptr;
    std::function<void()> onBack;
    std::function<void()> onHome;
    // The menu button; on the home kind also the default create button.
    std::function<void()> onMenu;
    std::function<void()> onSearch;
    std::function<void()> onOpenUser;
    std::function<void()> onOpenSettings;
    // Required with the genre kind.
    std::optional<PlumetGenre> genre;
    // Required with the work kind; nothing shown depends on it.
    std::optional<QString> workId;
    bool scrollable = false;
    // The page's own actions at the end of the bar; they replace home and menu.
    QWidget *trailing = nullptr;
    // Replaces the kind's title.
    QWidget *title = nullptr;
    bool showHomeAction = false;
    bool showMenuAction = false;
    QWidget *floatingActionButton = nullptr;
    // Home kind: replaces the default create button.
    QWidget *homeAction = nullptr;
    // Other kinds: replaces the default menu button.
    QWidget *menuButton = nullptr;
};

// The frame the library's pages share: a glass app bar whose leading button, title and
// actions follow the kind; at 900 logical pixels or wider (not on the home kind, nor inside a
// desktop work tab) a navigation rail at the left edge leading to the bookshelf, the archive
// and the trash; and
// the page's content, as it is below the bar or in a padded scroll view running under it.
// It keeps no state: every button runs the page's callback, except the rail's destinations,
// which go to their routes.
class LibraryPageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactBreakpoint = 900;
    static constexpr int railWidth = 86;
    // What keeps a bar without actions centred.
    static constexpr int actionSpacerWidth = 56;

    explicit LibraryPageFrame(LibraryPageFrameConfig config, QWidget *parent = nullptr);

    LibraryPageKind pageKind() const { return _config.pageKind; }
    const LibraryPageFrameConfig &config() const { return _config; }
    AppGlassAppBar *appBar() const { return _glassBar; }
    // The rail, built whether or not it shows.
    QWidget *rail() const { return _rail; }
    bool showsRail() const;
    // The search button (home kind) or the back button.
    QAbstractButton *leadingButton() const { return _leading; }
    // The widgets at the end of the bar in order; the 56-pixel space is one of them.
    QList<QWidget *> actionWidgets() const { return _actions; }
    QWidget *actionSpacer() const { return _spacer; }
    // The kind's title text; empty on the home kind or with a page title.
    QString titleText() const;
    // The scroll view of a scrollable body; none otherwise.
    QScrollArea *scrollArea() const { return _scroll; }
    QWidget *body() const { return _config.body; }

    // The rail destination shown as selected: 0 home, 1 archive, 2 trash, -1 none.
    static int _selectedDestination(LibraryPageKind kind);
    // The route of each destination, in rail order.
    static const QStringList &_destinationRoutes();
    // The preset whose page colour and two surface colours the tokens carry; "warm_paper"
    // when none has them.
    static QString _resolvePresetId(const AppThemeTokens &tokens);
    // The rail's colour in the theme in force.
    static QColor _chromeSurface();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildAppBar();
    QWidget *_buildRail();
    void _addAction(QWidget *widget);
    void _placeOverlays();
    void _updateLayout();
    void _retranslate();

    LibraryPageFrameConfig _config;
    QWidget *_rail = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_main = nullptr;
    AppGlassAppBar *_glassBar = nullptr;
    QWidget *_barContent = nullptr;
    QAbstractButton *_leading = nullptr;
    SharedText *_title = nullptr;
    QList<QWidget *> _actions;
    QWidget *_spacer = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_scrollContent = nullptr;
    QPointer<QWidget> _window;
};

} // namespace inkvale
