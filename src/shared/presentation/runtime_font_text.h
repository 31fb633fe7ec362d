#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace inkvale {

class RuntimeFontLoader;

// Text shown in a catalogue font, switching to it as soon as the font is registered; at
// most two lines, centred, cut with an ellipsis.
class RuntimeFontText : public QWidget {
    Q_OBJECT
public:
    RuntimeFontText(const QString &text, const std::optional<QString> &fontId, const QFont &style = QFont(),
                    const std::optional<QString> &fallbackFontFamily = std::nullopt,
                    RuntimeFontLoader *loader = nullptr, QWidget *parent = nullptr);

    void setFontId(const std::optional<QString> &fontId);
    // The family the text is drawn in now (nothing: the style's own).
    std::optional<QString> family() const;
    QFont resolvedFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    std::optional<QString> _fontId;
    QFont _style;
    std::optional<QString> _fallback;
    RuntimeFontLoader *_loader;
};

} // namespace inkvale
