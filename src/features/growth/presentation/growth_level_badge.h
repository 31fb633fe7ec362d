#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace inkvale {

class GrowthLiteraryEmblem;

// A compact pill: the level's emblem and "LV<n> · <title>" on one line, cut with an ellipsis.
// With a tap action the pill is a button named by its label; without one it takes no focus
// and is no button to a screen reader.
class GrowthLevelBadge : public QWidget {
    Q_OBJECT
public:
    GrowthLevelBadge(int level, std::optional<QString> title, std::function<void()> onTap, bool compact,
                     QWidget *parent = nullptr);

    // "LV7", or "LV7 · <title>" with a title that is not empty.
    static QString labelFor(int level, const std::optional<QString> &title);
    QString label() const { return _label; }
    // The text shown, elided to the room there is.
    QString shownText() const;
    QFrame *surface() const { return _surface; }
    QPushButton *button() const { return _button; }
    GrowthLiteraryEmblem *emblem() const { return _emblem; }

protected:
    bool event(QEvent *event) override;

private:
    void _style();

    QString _label;
    QFrame *_surface = nullptr;
    QPushButton *_button = nullptr;
    GrowthLiteraryEmblem *_emblem = nullptr;
    QLabel *_text = nullptr;
};

} // namespace inkvale
