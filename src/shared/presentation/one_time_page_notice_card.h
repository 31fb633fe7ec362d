#pragma once

#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// A dismissible notice at the top of a page. It stores nothing: the page decides whether
// to show it and remembers the dismissal itself.
class OneTimePageNoticeCard : public QWidget {
    Q_OBJECT
public:
    OneTimePageNoticeCard(QIcon icon, QString title, QString body, QStringList chips, std::function<void()> onClose,
                          std::optional<QColor> background = std::nullopt, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _background;
};

} // namespace inkvale
