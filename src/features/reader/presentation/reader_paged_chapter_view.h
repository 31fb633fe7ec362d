#pragma once

#include "features/reader/presentation/reader_content_view_config.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class AppTimerHandle;

// A chapter as pages in a horizontal pager: an empty guard page before the first page when
// there is a previous chapter and after the last when there is a next one; settling on a
// guard asks for the chapter change once per arrival. Turns animate over 180 ms (ease-out
// quart); a mouse drag moves the pages and a spring (mass 0.82, stiffness 320, damping 30)
// settles them, clamped at both ends. Built pages stay alive while off screen.
class ReaderPagedChapterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int turnMs = 180;
    static constexpr int frameMs = 16;

    explicit ReaderPagedChapterView(QWidget *parent = nullptr);
    ~ReaderPagedChapterView() override;

    // `initialSourceOffset` is where the pages open (the content view's choice).
    void configure(const ReaderContentViewConfig &config, QList<ReaderMeasuredPage> pages,
                   std::optional<qint64> initialSourceOffset);

    int leading() const { return _leading; }
    int pageCount() const { return int(_pages.size()); }
    int rawPageCount() const { return _leading + pageCount() + _trailing; }
    // In raw pages; fractional while moving.
    double position() const { return _position; }
    int currentRawPage() const;
    bool isAnimating() const { return _animating; }
    // The built page of a logical index, building it when needed; none for a guard.
    ReaderPageWidget *pageWidget(int logicalIndex);
    const QList<ReaderMeasuredPage> &pages() const { return _pages; }
    // The selection keys and the menu key, for the page shown; false when they are not its.
    // The content view holding the keyboard hands them here too.
    bool handleSelectionKey(QKeyEvent *event);
    bool openMenuFromKeyboard();

    int _resolveInitialPageIndex() const;
    void _handleTapPageCommand(ReaderTapPageCommand command);
    void _jumpToLogicalPage(int index);
    void _animateToRawPage(int raw);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The page the keyboard's selection keys are for; none while a finger or the mouse drags.
    ReaderPageWidget *_shownPage();
    void _start(int initialRaw, bool reportAfterFrame);
    void _notifyCurrentPage();
    void _handlePageChanged(int raw);
    void _setPosition(double position, bool reportNearest);
    void _placePages();
    void _stopMotion();
    void _tick();
    void _scheduleTick();
    QWidget *_rawPage(int raw);
    ReaderPageContent _pageContent(int logicalIndex) const;
    void _updateAccessibleName();

    ReaderContentViewConfig _config;
    QList<ReaderMeasuredPage> _pages;
    std::optional<qint64> _initialSourceOffset;
    bool _configured = false;
    int _leading = 0;
    int _trailing = 0;
    // The page the view was (re)started at, as the Part's controller keeps it.
    int _initialRaw = 0;
    double _position = 0;
    int _nearest = 0;
    bool _boundaryReached = false;
    bool _animating = false;
    QHash<int, QPointer<QWidget>> _built;

    enum class Motion { none, turn, spring };
    Motion _motion = Motion::none;
    double _from = 0;
    double _target = 0;
    qint64 _motionStartMs = 0;
    qint64 _lastTickMs = 0;
    double _velocity = 0;
    std::unique_ptr<AppTimerHandle> _tickTimer;
    std::unique_ptr<AppTimerHandle> _reportTimer;

    bool _dragging = false;
    double _dragStartX = 0;
    double _dragStartPosition = 0;
    double _lastDragX = 0;
    qint64 _lastDragMs = 0;
};

} // namespace inkvale
