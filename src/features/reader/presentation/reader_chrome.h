#pragma once

#include "features/reader/presentation/reader_colors.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QMenu;
class QToolButton;

namespace inkvale {

class AppClock;
class AppTimerHandle;

enum class ReaderCommunityMenuAction { community, favorite, follow };

// What the reader page hands its bars. An absent action hides the optional buttons (author,
// community items) and leaves the fixed ones present but disabled.
struct ReaderChromeInputs {
    bool visible = false;
    double topInset = 0;
    QString bookTitle;
    QString chapterTitle;
    bool commentsEnabled = false;
    bool bookmarked = false;
    ReaderColors colors;
    bool collected = false;
    bool authorFollowed = false;

    std::function<void()> back;
    std::function<void()> openAuthor;
    std::function<void()> openCommunity;
    std::function<void()> toggleFavorite;
    std::function<void()> toggleFollow;
    std::function<void()> toggleBookmark;
    std::function<void()> openComments;
    std::function<void()> openSettings;
    std::function<void()> openContents;
    std::function<void()> openReadingControls;
    std::function<void()> openBrightness;
    std::function<void()> openTypeset;
};

// The reader's floating top and bottom bars over the page: they slide out by 1.2 of their
// height and fade over 220 ms (ease out), and take no input while hidden. The bars are
// children of the host; this object places them.
class ReaderChrome : public QObject {
    Q_OBJECT
public:
    static constexpr int animationMs = 220;
    static constexpr int frameMs = 16;

    ReaderChrome(QWidget *host, std::shared_ptr<AppClock> clock);
    ~ReaderChrome() override;

    void setInputs(ReaderChromeInputs inputs);
    const ReaderChromeInputs &inputs() const { return _inputs; }

    QWidget *topBar() const { return _top; }
    QWidget *bottomBar() const { return _bottom; }
    // 0 hidden, 1 shown; in between while moving.
    double progress() const { return _progress; }
    QToolButton *button(const QString &objectName) const;
    // The bars' buttons in the order Tab reaches them: the top bar left to right, then the
    // bottom bar.
    const QList<QToolButton *> &keyboardOrder() const { return _order; }
    // The community menu's items in order, for the inputs in force.
    static QList<ReaderCommunityMenuAction> communityItems(const ReaderChromeInputs &inputs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _retranslate();
    void _place();
    void _tick();
    QToolButton *_iconButton(QWidget *parent, const QString &objectName, const QString &icon);
    void _openCommunityMenu();

    QPointer<QWidget> _host;
    std::shared_ptr<AppClock> _clock;
    ReaderChromeInputs _inputs;
    QWidget *_top = nullptr;
    QWidget *_bottom = nullptr;
    QLabel *_bookTitle = nullptr;
    QLabel *_chapterTitle = nullptr;
    QHash<QString, QToolButton *> _buttons;
    QList<QToolButton *> _order;
    QPointer<QMenu> _communityMenu;
    double _progress = 0;
    double _from = 0;
    double _target = 0;
    qint64 _startMs = 0;
    std::unique_ptr<AppTimerHandle> _timer;
};

// Watches presses and releases on the page and turns short taps into commands: the middle
// 30 % of the width (edges included) is the centre, the rest left or right of the middle.
// A tap lasts under 300 ms and moves under 18 pixels. It never takes an event.
class ReaderTapOverlay : public QObject {
    Q_OBJECT
public:
    enum class Zone { centre, left, right };
    struct Commands {
        std::function<void()> centre;
        std::function<void()> left;
        std::function<void()> right;
        std::function<bool()> ignore;
    };

    ReaderTapOverlay(QWidget *area, Commands commands, std::shared_ptr<AppClock> clock);
    ~ReaderTapOverlay() override;

    // Where a release lands on an area of this size.
    static Zone zoneOf(QPointF position, QSizeF size);

    void press(QPointF position);
    void release(QPointF position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> _area;
    Commands _commands;
    std::shared_ptr<AppClock> _clock;
    bool _pending = false;
    QPointF _pressPosition;
    qint64 _pressMs = 0;
    std::pair<int, quint64> _lastEvent{0, 0};
};

} // namespace inkvale
