#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/application/cover_font_service.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_brightness_sheet.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_typeset_sheet.h"
#include "shared/presentation/shared_appearance_sheet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace inkvale {


// The reader's setting of the one typeset sheet: its font catalogue, sizes 13 to 32, the
// reader's colours and texts.
ReaderTypesetLook _readerQuickTypesetLook(const ReaderColors &colors);

// The reader's labels of the shared appearance sheet's theme and background options (the
// cards' tooltips); an unknown background is "Background".
QString _readerSharedThemeLabel(const SharedAppearanceThemeOption &option);
QString _readerSharedBackgroundLabel(const SharedAppearanceBackgroundOption &option);

// The reader's setting of the one brightness sheet: brightness 0.1 to 1, the reader scene
// without a title, colours that follow the theme chosen last.
ReaderBrightnessLook _readerQuickBrightnessLook();

// "42%", "5/10 pages", "6 pages left" of a position in the chapter.
QString _buildDraftProgressLabel(double progress, ReaderProgressMode mode, int pageCount);

// The position in the chapter and the neighbouring chapters. The slider moves only the label;
// the end of a drag reports the position.
class ReaderReadingControlsSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int sliderSteps = 1000;

    ReaderReadingControlsSheet(const ReaderColors &colors, double progress, ReaderProgressMode mode, int pageCount,
                               std::function<void(double)> onDragEnd, std::function<void()> previousChapter,
                               std::function<void()> nextChapter, QWidget *parent = nullptr);

    double draftProgress() const { return _draftProgress; }
    QLabel *progressLabel() const { return _label; }
    QSlider *slider() const { return _slider; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }

private:
    ReaderProgressMode _mode;
    int _pageCount;
    double _draftProgress;
    std::function<void(double)> _onDragEnd;
    QLabel *_label = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_previous = nullptr;
    QPushButton *_next = nullptr;
};

} // namespace inkvale
