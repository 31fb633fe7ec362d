#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace inkvale {

// A community page's message in place of its content: a bold title and a small text centred
// under it, at most 420 wide with 24 around, and optionally one action below.
class CommunityStatePanel : public QWidget {
    Q_OBJECT
public:
    CommunityStatePanel(const QString &title, const QString &description, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &description);
    // Shows a button with that label running `onPressed`; an empty label hides it.
    void setAction(const QString &label, std::function<void()> onPressed);

    QString title() const;
    QString description() const;
    QPushButton *actionButton() const { return _action; }

private:
    QLabel *_title;
    QLabel *_description;
    QPushButton *_action;
    std::function<void()> _onAction;
};

} // namespace inkvale
