#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QColor;
class QFont;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace inkvale {

class SharedInkBox;
class SharedText;
class SharedViewModeButton;

// The way back of a community page ("<name>-back", named "Back"): to where the page was
// opened from, else the community home.
QToolButton *communityBackButton(QWidget *page, const QString &name, QWidget *parent);
// Adds to `column` the glass bar of a community page: the way back, then the title read from
// `titleKey` ("<name>-title"). Further controls go at the end of the row it answers.
QHBoxLayout *communityPageBar(QWidget *page, QVBoxLayout *column, const QString &name, QLatin1StringView titleKey);

// The frame of a community page that loads one list: a glass bar with the back button, the
// title and an optional action, over a body that shows a centred progress ring, a centred
// error text (no retry control) or the page's content. Controls are named from `name`
// ("<name>-back", "<name>-title", "<name>-error").
class CommunityListPageFrame {
public:
    CommunityListPageFrame(QWidget *page, const QString &name, QLatin1StringView titleKey);

    // The list-or-grid switch at the end of the bar, named by what it switches to (with that
    // tooltip when `tooltip`); a press flips its mode and reports the new one.
    SharedViewModeButton *addViewSwitch(bool grid, bool tooltip, std::function<void(bool grid)> onToggle);

    QStackedWidget *body() const { return _body; }
    void showLoading();
    void showError(const QString &text);
    // The ring while `loading`, else the error when there is one; true when either shows.
    bool showState(bool loading, const std::optional<QString> &error);
    // Shows this content in place of the one shown before, which goes once its events are done.
    void showContent(QWidget *content);
    QWidget *content() const { return _content; }

private:
    QHBoxLayout *_barRow = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_loading = nullptr;
    QLabel *_error = nullptr;
    QWidget *_content = nullptr;
};

// The scrolling body of a list page: a grid of `count` cells in three columns, or one row per
// item with thin dividers between; the space below the last adds `bottom`. `build` makes the
// cell or row of one index.
QScrollArea *communityGridOrList(const QString &name, bool grid, qsizetype count, int bottom,
                                 const std::function<QWidget *(qsizetype index, QWidget *parent)> &build, QWidget *parent);

// The content of a list page with filter chips ("<name>-content"): the chips, then the empty
// text or the grid-or-list ("<name>") of `count` items built by `build`.
struct CommunityFilteredList {
    QString name;
    QStringList filters;
    int filter = 0;
    QString filterPrefix;
    std::function<void(int index)> onFilter;
    qsizetype count = 0;
    QString emptyName;
    QString emptyText;
    bool grid = true;
    int bottom = 0;
    std::function<QWidget *(qsizetype index, QWidget *parent)> build;
};
struct CommunityFilteredListContent {
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
    // None while the list is empty.
    QScrollArea *scroll = nullptr;
};
CommunityFilteredListContent communityFilteredListContent(const CommunityFilteredList &list, QWidget *parent);

// A card or row of a list that opens something: one button to a screen reader, named
// `accessibleName`, run by a click or a key.
SharedInkBox *communityListTile(const QString &objectName, const QString &accessibleName, const QColor &fill, const QColor &border,
                                int radius, std::function<void()> onTap, QWidget *parent);

// The centred muted text shown in place of an empty list.
QLabel *communityEmptyListText(const QString &name, const QString &text, QWidget *parent);

// One line of a person's or a work's plain text, cut with an ellipsis; muted in the secondary
// colour. Follows the theme.
SharedText *communityListLine(const QString &text, const QFont &font, bool muted, QWidget *parent);

} // namespace inkvale
