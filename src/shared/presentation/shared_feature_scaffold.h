#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

// A back arrow for the app bar of `page`, keyed `objectName` and named "Back" to a screen
// reader: shown while the page's router has a page to go back to (looked at whenever the page
// shows and whenever the router moves), going back when clicked.
QToolButton *sharedRouterBackButton(QWidget *page, const QString &objectName, QWidget *parent);

// A feature page: a glass app bar (a back arrow while there is a page to go back to, the
// title, icon actions at the end) over one scrolling column, centred and no wider than the
// page's maximum width. The page swaps the column's content as its state changes.
class SharedFeatureScaffold : public QWidget {
    Q_OBJECT
public:
    explicit SharedFeatureScaffold(int maxWidth = 720, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An icon button at the end of the bar; its tooltip is its accessible name.
    QToolButton *addAction(const QString &objectName, const QString &icon, std::function<void()> onClick);
    // A ready-made control at the end of the bar (a help button).
    void addActionWidget(QWidget *widget);
    static void setActionLabel(QToolButton *action, const QString &label);
    // A row of the bar below the title (tabs, a filter).
    void addBarRow(QWidget *row);
    // A widget in the title's place (a search field); the title stays the window's title.
    void setTitleWidget(QWidget *widget);
    // A bar under the scrolling column, outside it (a submit bar).
    void setBottomBar(QWidget *bar);
    // Hides the app bar of a page shown inside a dialog that has its own header.
    void setAppBarVisible(bool visible);

    // Replaces the column's content; the old content goes once its event has finished.
    void setContent(QWidget *content);
    QScrollArea *scrollArea() const { return _scroll; }

private:
    QLabel *_title = nullptr;
    QWidget *_appBar = nullptr;
    QHBoxLayout *_bar = nullptr;
    QVBoxLayout *_barRows = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _content;
};

} // namespace inkvale
