#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// The named text styles of the shared views: the theme's own roles and the label and small
// title styles the cards use, at the theme's text scale in the application font.
enum class SharedTextRole {
    headlineMedium, titleLarge, titleMedium, titleSmall, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall
};

QFont sharedTextFont(SharedTextRole role, std::optional<int> weight = std::nullopt,
                     std::optional<double> pixelSize = std::nullopt);

// A tool tip that shows `text` as written: tool tips render anything that looks like markup,
// so text from the user's data or a server that does is escaped.
QString sharedPlainToolTip(const QString &text);

// One line of `text` cut with an ellipsis to `width`. Eliding measures every character it is
// given, so a long text (a whole paragraph) is measured only as far as a line could show.
QString sharedElidedLine(const QFontMetrics &metrics, const QString &text, int width);

// A font of the given pixel size and weight in the application font.
QFont sharedSizedFont(double pixelSize, int weight = 400);

// A text of at most `maxLines` lines, cut with an ellipsis; optionally scaled down (never
// up) to fit its width on one line. Lets the mouse through unless told otherwise.
class SharedText : public QWidget {
    Q_OBJECT
public:
    SharedText(const QString &text, const QFont &font, const QColor &color, int maxLines = 1,
               QWidget *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    // Asked for the colour at each paint, so the text follows theme changes.
    void setColorSource(std::function<QColor()> source);
    QColor color() const { return _colorSource ? _colorSource() : _color; }
    void setTextFont(const QFont &font);
    void setAlignment(Qt::Alignment alignment);
    // A multiple of the font size between baselines; the font's own spacing when not set.
    void setLineHeight(double multiple);
    void setShrinkToFit(bool shrink);
    // Makes the text itself a tap target; the signal tapped() fires on release.
    void setTappable(bool tappable);

    // The text as drawn at the current width (with the ellipsis when cut).
    QString shownText() const;
    bool isCut() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Laid {
        QStringList lines;
        bool cut = false;
        double scale = 1.0;
    };
    Laid _layout(int width) const;
    double _lineSpacing(const QFont &font) const;
    // The height of `lines` lines: the spacing between them, and the whole font on the last.
    double _blockHeight(const QFont &font, qsizetype lines) const;

    QString _text;
    QFont _font;
    QColor _color;
    std::function<QColor()> _colorSource;
    int _maxLines;
    Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double _lineHeight = 0;
    bool _shrink = false;
};

} // namespace inkvale
