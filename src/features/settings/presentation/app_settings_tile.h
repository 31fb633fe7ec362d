#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

class QLabel;

namespace inkvale {

// The row of almost every settings entry: icon, title, optional subtitle and trailing view.
// The compact form shows no subtitle and lets the trailing view take up to three quarters of
// the row less 48; the full form puts the subtitle (two lines at most) under the title and
// gives the trailing view up to half the row. Tappable only with a tap action; then it is a
// button for the keyboard and screen readers too, named by its title.
class AppSettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    AppSettingsTile(QString icon, QString title, QString subtitle, QWidget *trailing, bool compact,
                    std::function<void()> onTap, QWidget *parent = nullptr);

    QString title() const { return _title; }
    QString subtitle() const { return _subtitle; }
    // A tile built with a subtitle shows another one in its place (a flow's progress).
    void setSubtitle(const QString &subtitle);
    bool isCompact() const { return _compact; }
    bool isTappable() const { return bool(_onTap); }
    QWidget *trailing() const { return _trailing; }
    QLabel *subtitleLabel() const { return _subtitleLabel; }

    // A right-pointing chevron for tiles that open something.
    static QWidget *chevron(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _limitTrailing();

    QString _title;
    QString _subtitle;
    bool _compact;
    std::function<void()> _onTap;
    QWidget *_trailing = nullptr;
    QLabel *_subtitleLabel = nullptr;
};

} // namespace inkvale
