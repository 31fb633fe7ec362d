#pragma once

#include "app/app_theme.h"

#include <QPointer>
#include <QWidget>

namespace inkvale {

class CoverResolvedImage;

// Paints the page colour and the background picture of the theme in force behind one
// child (the pages); follows every theme change. Its object name is
// "app-root-background-color".
class AppRootBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppRootBackground(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return _child; }
    CoverResolvedImage *image() const { return _image; }

    // Shows these tokens rather than those of the theme service (the fallback view of the
    // root uses the default appearance whatever the settings say).
    void setTokens(const AppThemeTokens &tokens);
    const AppThemeTokens &tokens() const { return _tokens; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _apply(const AppThemeTokens &tokens);

    AppThemeTokens _tokens;
    bool _followsService = true;
    CoverResolvedImage *_image;
    QPointer<QWidget> _child;
};

// A translucent bar surface in the chrome colour. Qt widgets cannot blur what lies behind
// them, so the surface is the translucent colour alone.
class AppGlassSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr double blurSigma = 28;

    explicit AppGlassSurface(QWidget *child = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A page's app bar on the glass surface: it takes the wrapped bar's preferred size as its
// own and paints the translucent chrome colour once, behind the bar, which then draws no
// background of its own.
class AppGlassAppBar : public AppGlassSurface {
    Q_OBJECT
public:
    explicit AppGlassAppBar(QWidget *appBar, QWidget *parent = nullptr);

    QWidget *appBar() const { return _appBar; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QPointer<QWidget> _appBar;
};

// Where page content starts below a glass app bar: the larger of the bar's height (52 when
// none is set) plus the top inset, and the top padding.
double glassTopBarOffset(std::optional<double> toolbarHeight, double topViewPadding, double topPadding);
// The same for a view of this application: the theme's toolbar height; desktop windows have
// no top inset.
double glassTopBarOffset(const QWidget *context);

} // namespace inkvale
