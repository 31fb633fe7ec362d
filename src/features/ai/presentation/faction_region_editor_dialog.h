#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace inkvale {

// What the author gave for a faction: the region trimmed and never empty.
struct FactionRegionDraft {
    QString regionName;
    QString alignment;
    qint64 influence = 0;

    bool operator==(const FactionRegionDraft &) const = default;
};

// Collects the region, alignment and influence of a faction suggestion. It only validates
// the region; the inbox hands the draft to the history service, which adopts it.
class FactionRegionEditorDialog : public QWidget {
    Q_OBJECT
public:
    // The four alignments in the order of the list.
    static const QStringList &alignments();

    // Opens modally over the window of `context`; nothing when closed without applying.
    static QCoro::Task<std::optional<FactionRegionDraft>> show(QWidget *context, QString faction, QString alignment,
                                                               qint64 influence, QString regionName);

    FactionRegionEditorDialog(QString regionName, QString alignment, qint64 influence,
                              std::function<void(FactionRegionDraft)> onApply, std::function<void()> onCancel,
                              QWidget *parent = nullptr);

    QLineEdit *regionField() const { return _region; }
    QLabel *regionError() const { return _error; }
    QComboBox *alignmentField() const { return _alignmentBox; }
    QLabel *influenceLabel() const { return _influenceLabel; }
    QSlider *influenceSlider() const { return _slider; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *applyButton() const { return _apply; }
    // The draft applying would give now, or nothing while the region is blank.
    std::optional<FactionRegionDraft> draft() const;

private:
    void _submit();
    void _showInfluence();

    std::function<void(FactionRegionDraft)> _onApply;
    std::function<void()> _onCancel;
    QString _alignment;
    double _influence;
    QLineEdit *_region = nullptr;
    QLabel *_error = nullptr;
    QComboBox *_alignmentBox = nullptr;
    QLabel *_influenceLabel = nullptr;
    QSlider *_slider = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_apply = nullptr;
};

} // namespace inkvale
