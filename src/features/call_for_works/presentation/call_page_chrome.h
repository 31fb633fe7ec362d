#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;
class QToolButton;
class QWidget;

namespace inkvale {

class CommunityStatePanel;
class SharedFeatureScaffold;

// The frame the calls home and the call list share: the scaffold with the person button to
// the user's own calls, a refresh button and F5, and the floating publish button over the
// body. Controls are named "<name>-mine", "<name>-refresh" and "<name>-publish".
class CallPageChrome : public QObject {
    Q_OBJECT
public:
    CallPageChrome(QWidget *page, const QString &name, std::function<void()> onRefresh);

    SharedFeatureScaffold *scaffold() const { return _scaffold; }
    QPushButton *publishButton() const { return _publish; }
    // The title and the controls' texts in the current language.
    void retranslate(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placePublish();

    QWidget *_page;
    SharedFeatureScaffold *_scaffold;
    QToolButton *_mine;
    QToolButton *_refresh;
    QPushButton *_publish;
};

// A centred progress ring filling the body.
QWidget *callLoadingView(QWidget *parent = nullptr);
// A bold title over a centred text, with a filled action when both label and action are given.
CommunityStatePanel *callStatePanel(const QString &name, const QString &title, const QString &text,
                                    const QString &actionLabel = {}, std::function<void()> action = {});
// Asks whether to close (or delete) one's call: the texts of both questions, cancel and confirm;
// the parts are named "<prefix>-accept" and "<prefix>-cancel". Enter answers no to a delete.
QCoro::Task<bool> callConfirmCloseOrDelete(QWidget *context, bool deleting, QString objectPrefix);
// Pushes a calls route from a page, without waiting for it.
void callPushNamed(const QWidget *from, const QString &name, const QHash<QString, QString> &pathParameters = {},
                   const QList<std::pair<QString, QString>> &queryParameters = {});

} // namespace inkvale
