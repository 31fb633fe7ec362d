#pragma once

#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/library/presentation/library_home_stats_section.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace inkvale {

class AppClock;
class DesktopDailyQuoteStrip;
class LibraryWorkCover;
class StatsRepository;
class AppRouter;
class AppSettingsNotifier;
class CheckinRepository;
class UserSessionController;
class StoryWorkspaceRepository;

enum class DesktopHomeSection { recent, longNovel, mediumShort, ebook, article, modelEssays, archive, trash };

// The sections in the order of the section bar.
const QList<DesktopHomeSection> &desktopHomeSections();
// The value's name ("recent", "longNovel", ...), used in element keys.
QString desktopHomeSectionName(DesktopHomeSection section);
QString desktopHomeSectionLabel(DesktopHomeSection section);
// The first five sections end with the create slide.
bool desktopHomeSectionCanCreate(DesktopHomeSection section);

// The Recent list of one listener: the own active works once their list has arrived, else
// the first sample work once the sample list has arrived. Each arrival answers what to emit.
class DesktopRecentWorksMerger {
public:
    std::optional<QList<PlumetWork>> onActive(const QList<PlumetWork> &works);
    std::optional<QList<PlumetWork>> onSamples(const QList<PlumetWork> &works);

private:
    std::optional<QList<PlumetWork>> _evaluate() const;
    std::optional<QList<PlumetWork>> _active;
    std::optional<QList<PlumetWork>> _samples;
};

// What the carousel has selected: a page and the work on it (none on the create slide).
struct DesktopCarouselSelection {
    int index = 0;
    std::optional<QString> workId;
    bool operator==(const DesktopCarouselSelection &) const = default;
};

// Newest first by update time.
QList<PlumetWork> desktopNewestFirst(QList<PlumetWork> works);
// The selection after the list changed: it follows its work while the work is listed, else
// keeps its index, clamped; an empty carousel selects page 0 and no work.
DesktopCarouselSelection desktopFollowSelection(const QList<PlumetWork> &works, bool withCreateSlide,
                                                const DesktopCarouselSelection &current);

// One carousel step per 280 ms for wheel and trackpad input of at least 5 (pixels, or
// degrees when the device reports no pixels), on the larger axis.
class DesktopWheelThrottle {
public:
    static constexpr qint64 intervalMs = 280;
    static constexpr int minimumDelta = 5;

    // The signed delta of the larger axis (vertical on a tie), positive for down or right.
    static int scrollValue(const QPoint &pixelDelta, const QPoint &angleDelta);
    // +1 or -1 when the value makes a step now; nothing for ignored input.
    std::optional<int> step(int value, qint64 nowMs);

private:
    std::optional<qint64> _lastStepMs;
};

// "Updated today, 09:05", else "Updated 3/7" (with the year when it is not this year), in the
// interface language; `now` carries the zone the label is read in.
QString desktopUpdatedLabel(qint64 updatedAtMs, const QDateTime &now);
// Latest chapter, chapter count and word count joined by "  ·  ".
QString desktopWorkMetaLine(const PlumetWork &work);

struct DesktopSlideMenuItem {
    QString label;
    QString id;
    bool operator==(const DesktopSlideMenuItem &) const = default;
};
QList<DesktopSlideMenuItem> desktopSlideMenuItems(DesktopHomeSection section);

// What the workspace shell gives the home.
struct DesktopBookshelfHomeInputs {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    // Opens the work in the workspace (archived and trashed works open read-only there).
    std::function<void(const PlumetWork &)> openWork;
    std::function<void()> newWork;
    std::function<void(PlumetGenre)> newWorkInGenre;
    // Closes the work's tab, saving it first; false when it is still open. Absent: no tabs.
    std::function<QCoro::Task<bool>(QString)> closeOpenWork;
    std::shared_ptr<StatsRepository> stats;
    // With a check-in service the statistics dialog is the statistics page.
    std::shared_ptr<CheckinRepository> checkin;
    std::shared_ptr<UserSessionController> session;
    std::shared_ptr<AppSettingsNotifier> settings;
    // The page in the dialog opens the sign-in route here.
    QPointer<AppRouter> router;
    std::shared_ptr<AppClock> clock; // the system clock when absent
    // Slides move by jumps and are drawn flat.
    bool reducedMotion = false;
    QString quotesPath; // the shipped file when empty
};

class DesktopSlideCard;
class RecentWorkSlide;
class CreateWorkSlide;
class DesktopBookshelfCarousel;

// The start screen of the desktop window: the quotation of the day, the writing statistics,
// a carousel of covers of one section of the shelf, and the section bar.
class DesktopBookshelfHome : public QWidget {
    Q_OBJECT
public:
    static constexpr int animationMs = 360;

    explicit DesktopBookshelfHome(DesktopBookshelfHomeInputs inputs, QWidget *parent = nullptr);
    ~DesktopBookshelfHome() override;

    // "INKVALE_REDUCED_MOTION" set to anything but "0" or empty.
    static bool reducedMotionFromEnvironment();

    DesktopHomeSection section() const { return _section; }
    void _changeSection(DesktopHomeSection section);
    // The listed works, newest first; none until the section's first list.
    const std::optional<QList<PlumetWork>> &works() const { return _works; }
    int count() const;
    DesktopCarouselSelection selection() const { return _selection; }
    double pagePosition() const { return _position; }
    bool isAnimating() const;
    // Pages, in order: a slide per work, then the create slide where the section has one. A
    // page's slide is built when it first comes near the shown page; until then it is null.
    QList<QWidget *> slides() const;
    // The card of a built page, else none.
    QAbstractButton *slideCard(int index) const;
    QWidget *carousel() const;
    QLabel *positionLabel() const { return _positionLabel; }
    QLabel *emptyLabel() const { return _emptyLabel; }
    QPushButton *sectionButton(DesktopHomeSection section) const;
    DesktopDailyQuoteStrip *quoteStrip() const { return _quotes; }
    LibraryHomeStatsSection *statsStrip() const { return _statsStrip; }

    void _moveBy(int delta);
    void _goToPage(int page);
    // A wheel or trackpad delta, as the carousel receives it.
    void _handleScroll(const QPoint &pixelDelta, const QPoint &angleDelta);
    QCoro::Task<> _performWorkAction(PlumetWork work, QString action);
    void _createWork();
    void _openStatsDialog();
    // The shell tells the home whether it is the page shown.
    void setActive(bool active);
    bool isActive() const { return _active; }

signals:
    // A work action ended (run, refused or failed).
    void workActionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class DesktopBookshelfCarousel;
    void _subscribe();
    void _onList(const QList<PlumetWork> &works);
    void _onFailure();
    void _rebuildSlides();
    QWidget *_buildSlide(int index);
    void _layoutSlides();
    void _applySelection(const DesktopCarouselSelection &selection);
    void _setPosition(double position);
    void _jumpTo(int page);
    void _animateTo(int page);
    void _pageChanged(int page);
    void _updateSectionBar();
    // The colours that follow the theme: the section bar, the quiet texts and the arrows.
    void _restyle();
    void _updatePositionRow();
    void _requestFocus();
    LibraryHomeStatsSectionInputs _statsInputs() const;
    QString _slideName(const PlumetWork &work, bool selected) const;

    DesktopBookshelfHomeInputs _inputs;
    bool _english = false;
    DesktopHomeSection _section = DesktopHomeSection::recent;
    quint64 _streamRevision = 0;
    std::shared_ptr<QObject> _subscription; // owns the current section's watches
    std::optional<QList<PlumetWork>> _works;
    DesktopCarouselSelection _selection;
    bool _pendingReset = false;
    double _position = 0;
    DesktopWheelThrottle _wheel;
    bool _active = false;

    DesktopDailyQuoteStrip *_quotes = nullptr;
    LibraryHomeStatsSection *_statsStrip = nullptr;
    DesktopBookshelfCarousel *_carousel = nullptr;
    QLabel *_emptyLabel = nullptr;
    QWidget *_positionRow = nullptr;
    QLabel *_positionLabel = nullptr;
    QLabel *_positionBack = nullptr;
    QLabel *_positionForward = nullptr;
    QWidget *_sectionBar = nullptr;
    QList<QPushButton *> _sectionButtons;
    QList<QWidget *> _slides;
    QVariantAnimation *_animation = nullptr;
    int _cardHeight = 185;
};

} // namespace inkvale
