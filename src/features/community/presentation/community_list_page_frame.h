#pragma once

#include <QString>

#include <functional>

class QColor;
class QFont;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace inkvale {

class SharedText;
class SharedViewModeButton;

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

// The centred muted text shown in place of an empty list.
QLabel *communityEmptyListText(const QString &name, const QString &text, QWidget *parent);

// One line of a person's or a work's plain text, cut with an ellipsis; muted in the secondary
// colour. Follows the theme.
SharedText *communityListLine(const QString &text, const QFont &font, bool muted, QWidget *parent);

} // namespace inkvale
