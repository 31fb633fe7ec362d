#pragma once

#include "shared/domain/community_header_background.h"
#include "features/community/domain/community_list_item.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QHBoxLayout;

namespace inkvale {

class SharedProgressRing;
class SharedText;

// An icon of the academy page's bar: 24 pixels in a 36 by 36 circle, white on a faint black
// disc while the bar is see-through over a picture header, else in the bar's own ink; with a
// count badge from 1.
class CommunityImmersiveIconButton : public QAbstractButton {
    Q_OBJECT
public:
    CommunityImmersiveIconButton(QString icon, QWidget *parent = nullptr);

    void setLook(bool immersive, double opacity);
    bool isOnPicture() const { return _onPicture; }
    void setBadgeCount(int count);
    int badgeCount() const { return _badgeCount; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    bool _onPicture = false;
    int _badgeCount = 0;
};

// The bar over the academy page: back, the title once it is opaque, the message button and
// the overflow button. Its background is the surface at the page's opacity.
class CommunityImmersiveDetailAppBar : public QWidget {
    Q_OBJECT
public:
    explicit CommunityImmersiveDetailAppBar(QWidget *parent = nullptr);

    void setLook(double opacity, bool immersive);
    double opacity() const { return _opacity; }
    void setTitle(const QString &title);
    // The title shown now; empty while the bar is not opaque.
    QString shownTitle() const;
    CommunityImmersiveIconButton *backButton() const { return _back; }
    CommunityImmersiveIconButton *messageButton() const { return _messages; }
    CommunityImmersiveIconButton *overflowButton() const { return _overflow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _opacity = 1.0;
    bool _immersive = false;
    QString _title;
    SharedText *_titleText = nullptr;
    CommunityImmersiveIconButton *_back = nullptr;
    CommunityImmersiveIconButton *_messages = nullptr;
    CommunityImmersiveIconButton *_overflow = nullptr;
};

// One segment of the strip: announced as a button, and as selected when it is.
class CommunitySegment : public QAbstractButton {
    Q_OBJECT
public:
    CommunitySegment(int index, QWidget *parent = nullptr);
    int index() const { return _index; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    // A count in small type under the label; none when empty.
    void setCount(const QString &count);
    QString count() const { return _count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _index;
    bool _selected = false;
    QString _count;
};

// The tabs' switch: a pill track 38 high ("community-segment-tabs") inside 16 at the sides and
// 8 above and below, on the surface with a faint line under it.
class CommunitySegmentTabBar : public QWidget {
    Q_OBJECT
public:
    explicit CommunitySegmentTabBar(QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    // One count a label (after setLabels); a screen reader reads the label, then the count.
    void setCounts(const QStringList &counts);
    void setCurrent(int index);
    int current() const { return _current; }
    const QList<CommunitySegment *> &segments() const { return _segments; }
    // The width at which every label shows whole (segments share the track equally).
    int wholeLabelsWidth() const;

signals:
    void segmentTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF _segmentBox(double position) const;
    void _place();

    QWidget *_track = nullptr;
    QList<CommunitySegment *> _segments;
    int _current = 0;
    double _pill = 0;
    QVariantAnimation _slide;
};

// The circular join or leave button after the academy's name: 34 by 34, white on the header,
// a ring while busy; its label is its tool tip and accessible name.
class CommunityMembershipButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CommunityMembershipButton(QWidget *parent = nullptr);

    void setLook(bool member, bool busy, const QString &label);
    bool isBusy() const { return _busy; }
    bool isMemberLook() const { return _member; }
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _member = false;
    bool _busy = false;
    SharedProgressRing *_ring = nullptr;
};

// The academy's header: its look, a darkening from top to bottom, and at the bottom left the
// name with the membership button, the visibility and counts, and the description.
class CommunityDetailCoverHeader : public QWidget {
    Q_OBJECT
public:
    // The height of the header band.
    static constexpr int bandBelowBar = 132;

    CommunityDetailCoverHeader(const CommunityListItem &academy, const CommunityHeaderBackground &background,
                               int toolbarHeight, QWidget *parent = nullptr);

    // Takes the button over; none leaves the name alone.
    void setMembershipButton(CommunityMembershipButton *button);
    CommunityMembershipButton *membershipButton() const { return _membership; }
    QString metaText() const;
    QString descriptionText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_renderer = nullptr;
    QWidget *_shade = nullptr;
    QWidget *_column = nullptr;
    QHBoxLayout *_nameRow = nullptr;
    SharedText *_meta = nullptr;
    SharedText *_description = nullptr;
    CommunityMembershipButton *_membership = nullptr;
};

// What a tab shows until it has its own content.
class CommunityTabStandIn : public QWidget {
    Q_OBJECT
public:
    explicit CommunityTabStandIn(QWidget *parent = nullptr);
};

} // namespace inkvale
