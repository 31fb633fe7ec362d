#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace inkvale {

class AppSettingsNotifier;
class DesktopWritingModeController;

// The card that frames every overlay panel: a header with the title and a close button, a
// divider, and the panel's content filling the rest.
class DesktopPanelShell : public QWidget {
    Q_OBJECT
public:
    DesktopPanelShell(const QString &key, QString title, std::function<void()> onClose, QWidget *child,
                      QWidget *parent = nullptr);

    QWidget *child() const { return _child; }
    QPushButton *closeButton() const { return _close; }
    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _elide();

    QString _title;
    QLabel *_titleLabel = nullptr;
    QPushButton *_close = nullptr;
    QWidget *_child = nullptr;
};

// A message centred in a panel, in the small secondary style.
class DesktopPanelPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit DesktopPanelPlaceholder(const QString &message, QWidget *parent = nullptr);
    QString message() const;

private:
    QLabel *_label = nullptr;
};

// A dense row with an icon, a title, a subtitle and a switch; checked is the switch's value.
class DesktopSwitchRow : public QAbstractButton {
    Q_OBJECT
public:
    DesktopSwitchRow(QString icon, QString title, QString subtitle, QWidget *parent = nullptr);
    // Shows the value without reporting it.
    void showValue(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    QString _title;
    QString _subtitle;
};

// The editor settings panel: the default-layout button, the three writing-view switches, the
// immersion button and the key sounds.
class DesktopWorkSettingsPanel : public QWidget {
    Q_OBJECT
public:
    DesktopWorkSettingsPanel(std::function<void()> onClose, QPointer<DesktopWritingModeController> writingModes,
                             std::function<void()> onSaveLayoutAsDefault,
                             std::shared_ptr<AppSettingsNotifier> settings, QWidget *parent = nullptr);

private:
    void _sync();

    QPointer<DesktopWritingModeController> _modes;
    DesktopSwitchRow *_focus = nullptr;
    DesktopSwitchRow *_typewriter = nullptr;
    DesktopSwitchRow *_autoImmersive = nullptr;
};

// The bookmarks and notes panel: the open chapter's info panel, or a hint without a chapter.
class DesktopGeneralSettingsPanel : public QWidget {
    Q_OBJECT
public:
    DesktopGeneralSettingsPanel(bool hasChapter, std::function<QWidget *(QWidget *)> buildChapterInfoPanel,
                                QWidget *parent = nullptr);
};

} // namespace inkvale
