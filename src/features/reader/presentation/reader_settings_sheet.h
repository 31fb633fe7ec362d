#pragma once

#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"
#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_panels.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

namespace inkvale {

class ReaderStyleController;

// The reader's colour sets as the UI kit's panel and drawer colours.
struct ReaderPanelColorMapping {
    static SharedPanelColors panel(const ReaderColors &colors);
    static SharedDrawerColors drawerPanel(const ReaderColors &colors);
};

// Recolours a reader sheet's content in the reader's colours, not the application's: texts in
// the body colour, surfaces in the page surface, the accent as primary, muted texts and icons
// secondary, dividers and outlines in the divider colour, fields tinted with an accent border
// while focused, tabs in the accent.
void _readerSurfaceTheme(QWidget *content, const ReaderColors &colors);

// A label with a value chip, and a slider below that snaps to (maximum − minimum) / divisions
// and reports every position it passes. A value outside the range puts the thumb at the
// nearest end while the chip shows the value as it is; nothing is reported until the slider
// itself moves.
class ReaderSettingSlider : public QWidget {
    Q_OBJECT
public:
    ReaderSettingSlider(const QString &label, const QString &valueText, double value, double minimum, double maximum,
                        int divisions, std::function<void(double)> onChanged, const SharedPanelColors &colors,
                        QWidget *parent = nullptr);

    // Shows another value without reporting it.
    void setValue(double value, const QString &valueText);
    // The label and the value chip in another sheet's colours.
    void setColors(const SharedPanelColors &colors);
    double thumbValue() const;
    QSlider *slider() const { return _slider; }
    QLabel *valueLabel() const { return _value; }

    // 20; 1.00.
    static QString wholeText(double value);
    static QString twoDecimalsText(double value);

private:
    double _minimum;
    double _maximum;
    int _divisions;
    bool _syncing = false;
    std::function<void(double)> _onChanged;
    QSlider *_slider;
    QLabel *_name;
    QLabel *_value;
};

// A panel section card that always shows its title.
class ReaderSectionCard : public SharedPanelSectionCard {
    Q_OBJECT
public:
    ReaderSectionCard(const SharedPanelColors &colors, const QString &title, QWidget *content,
                      QWidget *parent = nullptr);
};

// The typesetting settings: reading switches, page spacing and details. Every control calls
// its callback as it moves; `sync` shows another style without calling back.
class ReaderTypesetSettings : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(bool)> immersive;
        std::function<void(bool)> showHeader;
        std::function<void(bool)> showFooter;
        std::function<void(double)> marginTop;
        std::function<void(double)> marginBottom;
        std::function<void(double)> marginLeft;
        std::function<void(double)> marginRight;
        std::function<void(double)> fontWeight;
        std::function<void(double)> letterSpacing;
        std::function<void(double)> wordSpacing;
        std::function<void(ReaderTextAlign)> textAlign;
    };

    ReaderTypesetSettings(const ReaderColors &colors, const ReaderStyleState &style, Callbacks callbacks,
                          QWidget *parent = nullptr);

    void sync(const ReaderStyleState &style);

    QCheckBox *immersiveSwitch() const { return _immersive; }
    QCheckBox *footerSwitch() const { return _footer; }
    // By field name: "marginTop", "marginBottom", "marginLeft", "marginRight", "fontWeight",
    // "letterSpacing", "wordSpacing".
    ReaderSettingSlider *slider(const QString &field) const;
    QAbstractButton *alignSegment(ReaderTextAlign align) const;

private:
    Callbacks _callbacks;
    QCheckBox *_immersive;
    QCheckBox *_header;
    QCheckBox *_footer;
    QHash<QString, ReaderSettingSlider *> _sliders;
    QButtonGroup *_align;
};

// The full reader settings sheet over the page's style controller: each change goes to the
// controller and then to `onChanged`.
class ReaderSettingsSheet : public QWidget {
    Q_OBJECT
public:
    ReaderSettingsSheet(ReaderStyleController *controller, const ReaderColors &colors, std::function<void()> onChanged,
                        QWidget *parent = nullptr);

    ReaderTypesetSettings *typeset() const { return _typeset; }

    // Opens the sheet (empty title, 640 wide, handle, no header, dismissible, draggable, at most
    // half the screen high); completes when it closes.
    static QCoro::Task<> show(QWidget *context, ReaderStyleController *controller, const ReaderColors &colors,
                              std::function<void()> onChanged);

private:
    void _update(const std::function<void()> &change);

    QPointer<ReaderStyleController> _controller;
    std::function<void()> _onChanged;
    ReaderTypesetSettings *_typeset;
};

} // namespace inkvale
