#pragma once

#include "shared/presentation/shared_ink_box.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

class SharedText;
class UserCircleAvatar;

// A list row of a person: the fallback avatar of the title (no picture) with the icon, the
// title, the trailing view; a tap calls onTap.
class SharedUserTile : public SharedInkBox {
    Q_OBJECT
public:
    SharedUserTile(const QString &title, const QIcon &icon, double avatarRadius, QWidget *trailing,
                   std::function<void()> onTap, QWidget *parent = nullptr);

    SharedText *titleText() const { return _title; }

private:
    SharedText *_title;
};

// One person in a grid: avatar, name, optional subtitle and optional footer, centred.
class SharedUserGridCell : public SharedInkBox {
    Q_OBJECT
public:
    SharedUserGridCell(const QString &displayName, const std::optional<QString> &imageUrl, const QString &subtitle,
                       double avatarRadius, std::function<void()> onTap, QWidget *footer = nullptr,
                       QWidget *parent = nullptr);

    UserCircleAvatar *avatar() const { return _avatar; }
    SharedText *subtitleText() const { return _subtitle; }

private:
    UserCircleAvatar *_avatar;
    SharedText *_subtitle = nullptr;
};

// A card of one person: avatar (radius 27), name, optional subtitle and status line, chevron.
class SharedAuthorProfileCard : public SharedInkBox {
    Q_OBJECT
public:
    SharedAuthorProfileCard(const QString &displayName, const std::optional<QString> &imageUrl, const QString &subtitle,
                            const QString &statusText, const QIcon &statusIcon, std::function<void()> onTap,
                            QWidget *parent = nullptr);

    // Runs the tap, as a click, Enter, Space or a screen reader's press does.
    void activate();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _restyle();

    std::function<void()> _onTap;
};

struct SharedMetricCardOptions {
    bool elevated = false;
    bool valueFirst = false;
    bool compact = false;
    bool dense = false;
};

// One labelled value. Dense wins over compact for padding and height; compact alone sets
// the smaller radius and gap.
class SharedMetricCard : public SharedInkBox {
    Q_OBJECT
public:
    using Options = SharedMetricCardOptions;

    SharedMetricCard(const QString &cardKey, const QString &label, const QString &value,
                     std::function<void()> onTap = {}, Options options = {}, QWidget *parent = nullptr);

    struct Geometry {
        double radius;
        int horizontalPadding;
        int verticalPadding;
        int minimumHeight;
        int gap;
    };
    static Geometry geometryFor(const Options &options);

    SharedText *labelText() const { return _label; }
    SharedText *valueText() const { return _value; }

private:
    SharedText *_label;
    SharedText *_value;
};

// A titled section panel: surface fill, radius 20, a faint outline, the title above the child.
class SharedSectionCard : public QWidget {
    Q_OBJECT
public:
    SharedSectionCard(const QString &title, QWidget *child, const QMargins &padding = QMargins(16, 16, 16, 12),
                      const QMargins &margin = QMargins(), QWidget *parent = nullptr);

    SharedText *titleText() const { return _title; }

private:
    SharedText *_title;
};

} // namespace inkvale
