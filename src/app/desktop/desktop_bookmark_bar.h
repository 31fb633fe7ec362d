#pragma once

#include "app/desktop/desktop_tabs_controller.h"
#include "app/desktop/desktop_utility_panel.h"
#include "shared/domain/open_editor_registry.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVariantAnimation;

namespace inkvale {

// What the bar shows; the shell hands a new one after every change of its tabs, location,
// editors' save states or window.
struct DesktopBookmarkBarState {
    QList<DesktopWorkTab> tabs;
    QHash<QString, OpenEditorSaveStatus> saveStatuses; // clean when missing
    std::optional<QString> activeWorkId;
    bool homeActive = false;
    bool windowFullScreen = false; // maximised or full screen: the caption button restores
    // The work actions: shown with a work, enabled with a chapter and the service behind each.
    bool hasWork = false;
    bool hasChapter = false;
    bool readerAvailable = false;
    bool publishAvailable = false;
    bool syncAvailable = false;

    bool operator==(const DesktopBookmarkBarState &) const = default;
};

// One tab of the bar, keyed "desktop-tab-<id>": the home tab or an open work.
class DesktopBookmarkTab : public QAbstractButton {
    Q_OBJECT
public:
    DesktopBookmarkTab(const QString &id, bool closable, QWidget *parent = nullptr);

    QString id() const { return _id; }
    void setLabel(const QString &label);
    void setActive(bool active);
    void setSaveStatus(OpenEditorSaveStatus status);
    bool isActive() const { return _active; }
    OpenEditorSaveStatus saveStatus() const { return _status; }
    QToolButton *closeButton() const { return _close; }
    QLabel *saveMarker() const { return _marker; }
    // The saving ring's turn, in degrees.
    int markerTurn() const { return _turn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _retranslate();
    void _place();
    void _paintMarker();

    QString _id;
    int _turn = 0;
    QVariantAnimation *_spin = nullptr;
    bool _active = false;
    OpenEditorSaveStatus _status = OpenEditorSaveStatus::clean;
    QToolButton *_close = nullptr;
    QLabel *_marker = nullptr;
};

// The top bar of the frameless desktop window, keyed "desktop-bookmark-bar", 50 high: the
// home tab, one tab per open work, and the caption buttons. Its empty part moves the window;
// a double click there maximises or restores it.
class DesktopBookmarkBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 50;

    struct WorkAction {
        QString key;
        QString icon;
        QString label;
        bool enabled = false;
    };
    // Reader preview, publish and hand-off, in that order, with their labels and whether each
    // can run: a chapter is open and the service or page behind the action exists.
    static QList<WorkAction> workActions(const DesktopBookmarkBarState &state);
    // The controller's new index for a tab dragged from `from` to the final place `to`.
    static int reorderTarget(int from, int to) { return to > from ? to + 1 : to; }

    explicit DesktopBookmarkBar(QWidget *parent = nullptr);

    void setState(const DesktopBookmarkBarState &state);
    // While immersive the bar keeps its room but shows and takes nothing.
    void setConcealed(bool concealed);
    bool isConcealed() const { return _concealed; }
    const DesktopBookmarkBarState &state() const { return _state; }

    DesktopBookmarkTab *homeTab() const { return _home; }
    DesktopBookmarkTab *workTab(const QString &workId) const { return _workTabs.value(workId).data(); }
    QToolButton *minimizeButton() const { return _minimize; }
    QToolButton *maximizeButton() const { return _maximize; }
    QToolButton *closeWindowButton() const { return _closeWindow; }
    QToolButton *actionButton(const QString &key) const;
    // The pill that ends immersion, floating at the top right while the bar is concealed.
    QWidget *immersiveExitButton() const { return _exitPill; }
    bool isDraggingTab() const { return _draggedTab != nullptr && _dragMoved; }

    // The label of a work tab: its title, or "Work" when the title is blank or the default.
    static QString workLabel(const QString &title);

signals:
    void homeRequested();
    void tabSelected(const QString &workId);
    void tabCloseRequested(const QString &workId);
    void minimizeRequested();
    void maximizeToggled();
    void closeWindowRequested();
    void readerRequested(QWidget *button);
    void publishRequested();
    void syncRequested();
    void utilityRequested(DesktopUtilityPanel panel);
    void immersiveExitRequested();
    // A work tab was dragged from one place to another (final indexes).
    void tabMoved(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void _apply();
    // Draws the button's glyph only when the glyph or its colour changed.
    void _setIcon(QAbstractButton *button, const QString &glyph, const QColor &color, const std::function<QIcon()> &draw);
    QToolButton *_captionButton(const QString &key, QWidget *group);
    QToolButton *_barAction(const QString &key, QWidget *group);
    QWidget *_groupDivider(const QString &key);
    void _placeExitPill();
    int _dropIndexAt(int x) const;
    void _endTabDrag(bool commit);

    DesktopBookmarkBarState _state;
    bool _concealed = false;
    QWidget *_tabRow = nullptr;
    QWidget *_divider = nullptr;
    DesktopBookmarkTab *_home = nullptr;
    QHBoxLayout *_workRow = nullptr;
    QHash<QString, QPointer<DesktopBookmarkTab>> _workTabs;
    QWidget *_windowControls = nullptr;
    QToolButton *_minimize = nullptr;
    QToolButton *_maximize = nullptr;
    QToolButton *_closeWindow = nullptr;
    QWidget *_workActions = nullptr;
    QWidget *_workDivider = nullptr;
    QList<QWidget *> _entryParts; // academy, dividers, user and settings
    QHash<QString, QToolButton *> _actions;
    QWidget *_exitPill = nullptr;
    QLabel *_exitLabel = nullptr;
    QLabel *_exitIcon = nullptr;
    // A work tab being dragged to a new place.
    QPointer<DesktopBookmarkTab> _draggedTab;
    QPoint _dragStart;
    int _dragFrom = -1;
    bool _dragMoved = false;
    // Moving by the pointer where the window system does not move the window itself.
    std::optional<QPoint> _dragOffset;
};

} // namespace inkvale
