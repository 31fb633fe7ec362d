#pragma once

#include "features/message/presentation/message_presentation.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// Everything a message tile shows.
struct MessageTileSpec {
    QString title;
    QString timeText;
    // The second block, or none; the tile takes it over.
    QWidget *body = nullptr;
    // The avatar at the start; the tile takes it over.
    QWidget *leading = nullptr;
    MessageTileTone tone = MessageTileTone::info;
    bool isUnread = false;
    std::optional<qint64> count;
    std::optional<QString> pendingHint;
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    // Read to a screen reader after the title and time.
    QString description;
};

// One message as a card: the avatar, a title line (unread dot, title, pending chip, time), the
// body below, and a count badge at the end. A click or Enter opens it; a press held half a
// second, a right click or the Menu key opens its actions. Takes the keyboard in the tab order
// and is a button to a screen reader.
class MessageTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    explicit MessageTile(MessageTileSpec spec, QWidget *parent = nullptr);

    const MessageTileSpec &spec() const { return _spec; }
    QString titleText() const { return _spec.title; }
    bool hasActions() const { return bool(_spec.onLongPress); }
    // The badge's text: "99+" from 100, nothing at 0 or without a count.
    static QString countText(std::optional<qint64> count);

    void activate();
    void openActions();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    MessageTileSpec _spec;
    QTimer _hold;
    bool _heldOpened = false;
    bool _pressed = false;
};

} // namespace inkvale
