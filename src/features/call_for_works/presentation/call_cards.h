#pragma once

#include "app/platform/ui_task.h"
#include "features/call_for_works/domain/call_item.h"
#include "shared/presentation/shared_card_list_layout.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_text.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

// Server text in a text style, drawn as written (never markup), following the theme's colour.
SharedText *callText(const QString &text, SharedTextRole role, int lines, std::function<QColor()> color, QWidget *parent,
                     std::optional<int> weight = std::nullopt);

// The year without leading zeros, then two-digit month and day, from the fields as the value
// holds them (no conversion to local time): "2025-03-07", "987-01-02".
QString callDateText(const QDateTime &date);
// "Label: value" in the screen's language (the full-width colon in Chinese).
QString callLabelledText(const QString &label, const QString &value);
// A list joined as the screen's language joins one: "a, b", "甲、乙".
QString callJoinedList(const QStringList &items);
// "Deadline: <date>", or the no-deadline text.
QString callCardDeadlineText(const CallItem &item);
// Closed and archived calls carry the closed marker.
bool callShowsClosedMarker(const CallItem &item);
// The first UTF-16 unit of the name, or "?" for an empty one.
QString callInitialOf(const QString &name);

// A round avatar holding one character.
class CallInitialAvatar : public QWidget {
    Q_OBJECT
public:
    CallInitialAvatar(const QString &name, int diameter, QWidget *parent = nullptr);
    QString initial() const { return _initial; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initial;
};

// The star of a card: filled in the accent colour when the call is a favourite. It only
// reports the press.
QToolButton *callFavoriteStar(bool favorited, const QString &objectName, QWidget *parent);
// A pill holding one genre, shown as written.
QWidget *callGenreChip(const QString &genre, QWidget *parent);

// The outlined surface with large rounded corners the calls' cards are drawn on; a tap target
// (mouse, Enter, Space, a screen reader's press) only when given a tap callback.
class CallSurfaceCard : public SharedInkBox {
    Q_OBJECT
public:
    CallSurfaceCard(int spacing, std::function<void()> onTap, QWidget *parent = nullptr);
    QVBoxLayout *column() const { return _column; }

private:
    void _restyle();
    QVBoxLayout *_column;
};

// A verified publisher's organization: the logo (or the verified mark) and the badge label
// in a pill. Nothing and no space without an organization.
class CallPublisherBadge : public QWidget {
    Q_OBJECT
public:
    CallPublisherBadge(const std::optional<CallPublisherOrganization> &organization, bool compact, QWidget *parent = nullptr);

    QString label() const;
    // The loaded logo is shown in place of the verified mark.
    bool showsLogo() const { return _showsLogo; }
    bool isLoadingLogo() const { return _loadingLogo; }

signals:
    void logoSettled();

private:
    UiTask<> _loadLogo(QString address);
    void _showMark();

    bool _compact;
    bool _showsLogo = false;
    bool _loadingLogo = false;
    QLabel *_mark = nullptr;
    SharedText *_label = nullptr;
};

// Callbacks every card reports through; a card never calls a repository or navigates.
struct CallCardCallbacks {
    std::function<void()> onTap;
    std::function<void()> onFavorite;
};

// The three card forms of a call. Each is rebuilt when given a new item.
class CallCardBase : public QWidget {
    Q_OBJECT
public:
    const CallItem &item() const { return _item; }
    void setItem(const CallItem &item);
    QToolButton *star() const { return _star; }

protected:
    CallCardBase(CallItem item, CallCardCallbacks callbacks, QWidget *parent);
    // Builds the content for the current item into a fresh widget.
    virtual QWidget *_build() = 0;
    void _rebuild();
    QToolButton *_makeStar(QWidget *parent);

    CallItem _item;
    CallCardCallbacks _callbacks;
    QToolButton *_star = nullptr;
    QWidget *_content = nullptr;
};

// The general card: title and star, summary, genres, deadline and the outside site.
class CallCard : public CallCardBase {
    Q_OBJECT
public:
    CallCard(CallItem item, CallCardCallbacks callbacks, QWidget *parent = nullptr);

protected:
    QWidget *_build() override;
};

// A call posted on the platform, led by its publisher.
class CallPostCard : public CallCardBase {
    Q_OBJECT
public:
    CallPostCard(CallItem item, CallCardCallbacks callbacks, QWidget *parent = nullptr);

protected:
    QWidget *_build() override;
};

// The compact row of a call gathered from an outside site.
class CallInfoRow : public CallCardBase {
    Q_OBJECT
public:
    CallInfoRow(CallItem item, CallCardCallbacks callbacks, QWidget *parent = nullptr);
    // The publisher, deadline and closed marker joined with " · ".
    static QString metaLine(const CallItem &item);

protected:
    QWidget *_build() override;
};

// The list page's column of cards, growing at its end: a card appended is measured and placed
// alone, the cards above keep their places; room under the last one for the floating button.
class CallCardColumn : public QWidget {
    Q_OBJECT
public:
    explicit CallCardColumn(QWidget *parent = nullptr);

    // Takes the widget (a card or the further-page indicator) under the last one.
    void append(QWidget *widget);
    const QList<QWidget *> &widgets() const { return _widgets; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> _widgets;
    SharedColumnPlacement _placement;
};

} // namespace inkvale
