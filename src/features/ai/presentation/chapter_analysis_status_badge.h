#pragma once

#include "app/app_theme_tokens.h"
#include "features/story/domain/chapter_analysis_status.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace inkvale {

// The texts of the status views, in Chinese or English.
struct ChapterAnalysisStatusStrings {
    static ChapterAnalysisStatusStrings of(const QWidget *context);

    QString label(ChapterAnalysisState state) const;
    // The tooltip, with the chapter's word count where the state names it.
    QString detail(const ChapterAnalysisStatusSnapshot &snapshot) const;
    // Empty for `analyzed`.
    QString hint(ChapterAnalysisState state) const;
};

// The colours of a badge and the SVG asset of its icon.
struct AnalysisBadgeStyle {
    QColor background;
    QColor border;
    QColor foreground;
    QString icon;

    bool operator==(const AnalysisBadgeStyle &) const = default;
};

// A pill with an icon and a one-word state telling whether a chapter's analysis still matches
// its text; the tooltip explains the state. Its object name is
// "chapter-analysis-status-<chapter id>".
class ChapterAnalysisStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit ChapterAnalysisStatusBadge(ChapterAnalysisStatusSnapshot snapshot, QWidget *parent = nullptr);

    // A container role the scheme leaves unset takes its base role, and the colour on a
    // container the colour on that base.
    static AnalysisBadgeStyle _styleFor(ChapterAnalysisState state, const AppColorScheme &scheme);

    const ChapterAnalysisStatusSnapshot &snapshot() const { return _snapshot; }
    QLabel *labelWidget() const { return _label; }
    QLabel *iconWidget() const { return _icon; }
    const AnalysisBadgeStyle &style() const { return _style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyTheme();

    ChapterAnalysisStatusSnapshot _snapshot;
    AnalysisBadgeStyle _style;
    QLabel *_icon = nullptr;
    QLabel *_label = nullptr;
};

// One line of advice under the badge. `analyzed` has none: `create` gives no widget, and one
// made anyway stays hidden and takes no space.
class ChapterAnalysisStatusHint : public QLabel {
    Q_OBJECT
public:
    explicit ChapterAnalysisStatusHint(ChapterAnalysisStatusSnapshot snapshot, QWidget *parent = nullptr);

    static ChapterAnalysisStatusHint *create(const ChapterAnalysisStatusSnapshot &snapshot, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool _empty = false;
};

} // namespace inkvale
