#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/rhythm_tree_outline.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace inkvale {

class SharedRangeSlider;

// The slider's limits and the values it shows for an edited beat range inside its stage.
struct RhythmBeatRangeBounds {
    qint64 lower = 1;
    qint64 upper = 1;
    qint64 shownStart = 1;
    qint64 shownEnd = 1;
    // Whole-chapter stops; none when the stage leaves no room to move.
    std::optional<qint64> divisions;

    bool operator==(const RhythmBeatRangeBounds &) const = default;
};

// An inverted stage never yields lower > upper, so every clamp has ordered limits.
RhythmBeatRangeBounds rhythmBeatRangeBounds(qint64 stageStart, qint64 stageEnd, qint64 beatEnd, qint64 editedStart,
                                            qint64 editedEnd);

// The reader's section that moves a beat's chapter range inside its stage and saves it.
class RhythmBeatRangeEditor : public QWidget {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<std::optional<QString>>(qint64 start, qint64 end)>;

    RhythmBeatRangeEditor(RhythmTreeOutlineNode beat, RhythmTreeOutlineNode stage, Submit onSubmitRange,
                          QWidget *parent = nullptr);

    // Runs after a save the host accepted; the reader closes itself here.
    std::function<void()> onSaved;
    // Shows an unexpected failure of the save (the reader's notice).
    std::function<void(const QString &)> onFailure;

    qint64 rangeStartChapter() const { return _rangeStartChapter; }
    qint64 rangeEndChapter() const { return _rangeEndChapter; }
    bool isSaving() const { return _saving; }
    const std::optional<QString> &rangeError() const { return _error; }
    RhythmBeatRangeBounds bounds() const;
    SharedRangeSlider *slider() const { return _slider; }
    QPushButton *saveButton() const { return _save; }

    bool _rangeDirty() const;
    UiTask<> _submitRange();
    // A thumb move: whole chapters, halves away from zero.
    void _moveRange(double start, double end);

private:
    void _refresh();
    void _retranslate();

    RhythmTreeOutlineNode _beat;
    RhythmTreeOutlineNode _stage;
    Submit _onSubmitRange;
    qint64 _rangeStartChapter;
    qint64 _rangeEndChapter;
    bool _saving = false;
    std::optional<QString> _error;
    QLabel *_title = nullptr;
    QLabel *_summary = nullptr;
    SharedRangeSlider *_slider = nullptr;
    QLabel *_hint = nullptr;
    QPushButton *_save = nullptr;
    QLabel *_errorLabel = nullptr;
};

} // namespace inkvale
