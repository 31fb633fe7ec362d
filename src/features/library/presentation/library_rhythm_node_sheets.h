#pragma once

#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_graph_bundle.h"

#include <QLabel>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;
class SharedRangeSlider;

// The chapter range a beat's sheet offers: the slider's bounds, where it starts, and the
// suggestion the hint names. Never built with minChapter above maxChapter.
struct RhythmRangeConfig {
    qint64 minChapter = 1;
    qint64 maxChapter = 1;
    qint64 startChapter = 1;
    qint64 endChapter = 1;
    qint64 hintStart = 1;
    qint64 hintEnd = 1;
    bool operator==(const RhythmRangeConfig &) const = default;
};

// What a create or edit sheet answers: trimmed texts, and the range only when it had one.
struct RhythmNodeSheetResult {
    QString title;
    QString summary;
    std::optional<qint64> startChapter;
    std::optional<qint64> endChapter;
    bool operator==(const RhythmNodeSheetResult &) const = default;
};

// The range a new child (after the last one) or sibling (right after the selected beat) may
// take among its neighbours; none next to the book or when the neighbours leave no interval.
std::optional<RhythmRangeConfig> buildRhythmCreateRangeConfig(const StoryGraphBundle &bundle,
                                                              const QList<StoryBlock> &blocks, bool asChild,
                                                              const QString &selectedNodeId);
// The range an existing stage or beat may take between its neighbours; none for the book.
std::optional<RhythmRangeConfig> buildRhythmRangeConfig(const QList<StoryBlock> &blocks, const StoryBlock &block);

// The small badge showing the picked range.
class RhythmRangePill : public QLabel {
    Q_OBJECT
public:
    explicit RhythmRangePill(const QString &label, QWidget *parent = nullptr);
};

// Title, summary and, with a configuration, the chapter range of one beat. The create form
// starts empty; the edit form starts from the beat and also refuses an inverted range.
class RhythmNodeFormSheet : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool edit = false;
        QString submitLabel;
        QString title;
        QString summary;
        std::optional<RhythmRangeConfig> rangeConfig;
        std::optional<qint64> startChapter;
        std::optional<qint64> endChapter;
    };

    RhythmNodeFormSheet(Options options, AppSheetFrame *frame, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QPushButton *submitButton() const { return _submit; }
    SharedRangeSlider *slider() const { return _slider; }
    RhythmRangePill *pill() const { return _pill; }
    // The slider's values; none without a range section.
    std::optional<std::pair<qint64, qint64>> rangeValues() const { return _rangeValues; }
    void setRangeValues(qint64 start, qint64 end);
    // The answer a submit gives now, or none when it would leave the sheet open.
    std::optional<RhythmNodeSheetResult> result() const;

private:
    void _submitNow();
    void _showRange();

    Options _options;
    AppSheetFrame *_frame;
    QLineEdit *_title;
    QPlainTextEdit *_summary;
    QPushButton *_submit;
    SharedRangeSlider *_slider = nullptr;
    RhythmRangePill *_pill = nullptr;
    std::optional<std::pair<qint64, qint64>> _rangeValues;
};

// The adaptive sheets around the form: 560 wide between half and nine tenths of the screen
// for a new beat, 620 wide for an edit.
QCoro::Task<std::optional<RhythmNodeSheetResult>> showRhythmNodeCreateSheet(QWidget *context, QString title,
                                                                            std::optional<RhythmRangeConfig> range);
QCoro::Task<std::optional<RhythmNodeSheetResult>> showRhythmNodeEditSheet(QWidget *context, QString title,
                                                                          QString summary,
                                                                          std::optional<RhythmRangeConfig> range,
                                                                          std::optional<qint64> startChapter,
                                                                          std::optional<qint64> endChapter);

} // namespace inkvale

Q_DECLARE_METATYPE(inkvale::RhythmNodeSheetResult)
