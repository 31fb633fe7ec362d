#pragma once

#include "app/platform/ui_task.h"
#include "features/user/domain/online_avatar.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

namespace inkvale {

class AppSheetFrame;
class CharacterAvatarRepository;
class SharedProgressRing;

// The online avatar catalogue: categories as tabs, a paged grid of pictures, the current
// avatar marked; a tap answers that picture's address.
class StoryCharacterAvatarPickerSheet {
public:
    // The chosen address, or nothing when the sheet was dismissed. Opens on the category that
    // suits `gender` ("Female" for "f", "Male" for "m", else "Cartoon").
    static QCoro::Task<std::optional<QString>> show(std::shared_ptr<CharacterAvatarRepository> repository,
                                                    QWidget *context, std::optional<QString> currentAddress,
                                                    std::optional<QString> gender = std::nullopt);
};

// One picture of the picker's grid.
class StoryCharacterAvatarPickerCell : public QAbstractButton {
    Q_OBJECT
public:
    StoryCharacterAvatarPickerCell(const OnlineAvatarItem &item, bool selected, QWidget *parent = nullptr);

    const OnlineAvatarItem &item() const { return _item; }
    bool isSelectedAvatar() const { return _selected; }
    // The picture arrived, or the person icon stands for it.
    bool isSettled() const { return _settled; }
    bool showsPicture() const { return !_picture.isNull(); }

signals:
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static UiTask<> _load(QPointer<StoryCharacterAvatarPickerCell> self, QString address);

    OnlineAvatarItem _item;
    bool _selected;
    bool _vector;
    bool _settled = false;
    QImage _loaded;
    QImage _picture;
};

// The picker's content and state, hosted by the sheet.
class StoryCharacterAvatarPickerContent : public QWidget {
    Q_OBJECT
public:
    StoryCharacterAvatarPickerContent(std::shared_ptr<CharacterAvatarRepository> repository,
                                      std::optional<QString> currentAddress, std::optional<QString> gender,
                                      QWidget *parent = nullptr);

    bool isLoadingCategories() const { return _loadingCategories; }
    bool categoriesFailed() const { return _categoriesFailed; }
    const QList<OnlineAvatarCategory> &categories() const { return _categories; }
    std::optional<qint64> selectedCategoryId() const { return _selectedCategoryId; }
    const QList<OnlineAvatarItem> &items() const { return _items; }
    int total() const { return _total; }
    bool isLoadingPage() const { return _loadingPage; }
    bool pageFailed() const { return _pageFailed; }
    QList<StoryCharacterAvatarPickerCell *> cells() const;

    // Loads the next page of the selected category (from the start with `reset`); does
    // nothing without a category or while a page request runs.
    void loadAvatarPage(bool reset = false);
    // The tab of that index, as a tap on it does.
    void selectTab(int index);

signals:
    void picked(const QString &address);
    // The state changed and the content was rebuilt.
    void changed();

private:
    UiTask<> _loadCategories();
    UiTask<> _loadAvatarPage(bool reset);
    void _setupTabs();
    std::optional<qint64> _resolveDefaultCategoryId() const;
    void _onTabChanged(int index);
    void _rebuild();

    std::shared_ptr<CharacterAvatarRepository> _repository;
    std::optional<QString> _current;
    std::optional<QString> _gender;

    bool _loadingCategories = true;
    bool _categoriesFailed = false;
    QList<OnlineAvatarCategory> _categories;
    std::optional<qint64> _selectedCategoryId;
    QList<OnlineAvatarItem> _items;
    int _total = 0;
    bool _loadingPage = false;
    bool _pageFailed = false;

    QVBoxLayout *_column;
    QTabBar *_tabs = nullptr;
    QWidget *_body = nullptr;
    bool _settingUpTabs = false;
};

// The result of a crop: the cut's bytes, or nothing on failure.
struct StoryCharacterCropResult {
    std::optional<QByteArray> bytes;
};

// The picture under a movable frame of fixed aspect ratio; the rest is masked.
class StoryCharacterAvatarCropView : public QWidget {
    Q_OBJECT
public:
    StoryCharacterAvatarCropView(double aspectRatio, QColor baseColor, QColor maskColor, QWidget *parent = nullptr);

    // Shows a decoded picture and frames its largest centred cut.
    void setImage(const QImage &image);
    const QImage &image() const { return _image; }
    // The frame in the picture's pixels.
    QRectF frameInImage() const { return _frame; }
    void setFrameInImage(const QRectF &frame);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF _imageRect() const;
    QRectF _frameOnScreen() const;
    QRectF _clamped(QRectF frame) const;

    double _ratio;
    QColor _base;
    QColor _mask;
    QImage _image;
    QRectF _frame;
    enum class Drag { none, move, resize } _drag = Drag::none;
    QPointF _dragStart;
    QRectF _frameAtStart;
};

// Drives a crop view: the cut of its frame as PNG bytes, made off the UI thread.
class StoryCharacterAvatarCropController {
public:
    explicit StoryCharacterAvatarCropController(StoryCharacterAvatarCropView *view) : _view(view) {}
    // Fails without a picture or a frame.
    QCoro::Task<StoryCharacterCropResult> crop();

private:
    QPointer<StoryCharacterAvatarCropView> _view;
};

// Crops a picked picture to a fixed aspect ratio and answers a PNG of the output size.
class StoryCharacterAvatarCropSheet {
public:
    // Nothing when the author cancels or dismisses the sheet.
    static QCoro::Task<std::optional<QByteArray>> show(QWidget *context, QByteArray imageBytes, double aspectRatio,
                                                       QSize outputSize, QString title = {}, QString hint = {});

    // The crop area for the content's available width and height.
    static QSizeF cropAreaSize(double aspectRatio, QSizeF available);
    // The cut as PNG of exactly that size; nothing when the bytes are not a picture within the
    // decoder's limits. Safe on any thread.
    static std::optional<QByteArray> resizeAvatarToPng(const QByteArray &bytes, int outputHeight, int outputWidth);
    // The largest centred rectangle of that width-to-height ratio, scaled to `outputSize`.
    static QImage centredCut(const QImage &image, double aspectRatio, QSize outputSize);
};

// The crop sheet's content and state, hosted by the sheet.
class StoryCharacterAvatarCropContent : public QWidget {
    Q_OBJECT
public:
    StoryCharacterAvatarCropContent(AppSheetFrame &frame, QByteArray imageBytes, double aspectRatio, QSize outputSize,
                                    QString hint, QSizeF cropArea);

    StoryCharacterAvatarCropView *view() const { return _view; }
    bool isCropping() const { return _cropping; }
    // The picked bytes were decoded (or refused).
    bool isDecoded() const { return _decoded; }

signals:
    void decoded();

private:
    UiTask<> _decode(QByteArray bytes);
    UiTask<> _confirm();
    UiTask<> _handleCropped(StoryCharacterCropResult result);
    void _setCropping(bool cropping);
    void _fail();

    QPointer<AppSheetFrame> _frame;
    QSize _output;
    StoryCharacterAvatarCropView *_view;
    StoryCharacterAvatarCropController _controller;
    QPushButton *_cancel;
    QPushButton *_confirmButton;
    SharedProgressRing *_progress;
    bool _cropping = false;
    bool _decoded = false;
};

} // namespace inkvale
