#pragma once

#include "features/cover/presentation/cover_work_page_menus.h"
#include "shared/data/json_support.h"
#include "shared/data/photo_search_client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QSlider;

namespace inkvale {

class AppFilePicker;
class AppSheetFrame;
class SharedWrapLayout;
class CoverDesignerController;
class CoverFontService;
class CoverLegacyCatalog;
struct AppSheetConfig;

// What the property menus reach outside the designer.
struct CoverMenuServices {
    // Stores picked or downloaded image bytes for the cover (for the whole background or for
    // one layer): the stored file's absolute path, or nothing when storing failed.
    std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString mimeType, bool forBackground)>
        persistImageBytes;
    std::shared_ptr<AppFilePicker> filePicker;
    // A short notice for the author; AppSnackBar over the menu when not given.
    std::function<void(const QString &text)> showSnackBar;
    // What sheets open over; the menu itself when not given.
    QPointer<QWidget> sheetContext;
    // The shared services when not given.
    std::shared_ptr<CoverFontService> fonts;
    std::shared_ptr<CoverLegacyCatalog> catalog;
    std::optional<PhotoSearchConfig> photoSearch;
};

// A catalogue text of the menus, the theme's colours now, and closing a sheet a choice was made
// in unless it already went.
QString coverMenuText(const char *key, const QHash<QString, QString> &named = {});
const struct AppColorScheme &coverMenuScheme();
void coverCloseMenuSheet(const QPointer<AppSheetFrame> &frame);

// A row that scrolls sideways, by the wheel too: the scroller to lay out, and the strip's row
// the caller fills (a stretch already closes it).
struct CoverMenuStrip {
    QWidget *scroller;
    QWidget *strip;
    QHBoxLayout *row;
};
CoverMenuStrip coverMenuStrip(QWidget *parent, int spacing);

// The outlined look of chips and tiles, in the theme's colours, again after a theme change.
void coverStyleOutlined(QToolButton *button, int radius, const QString &padding);

// The configuration every menu sheet opens with.
AppSheetConfig coverMenuSheetConfig(const QString &title);
// Opens a sheet without waiting for it; the builder runs before this returns.
void coverOpenMenuSheet(QWidget *context, const AppSheetConfig &config, std::function<QWidget *(AppSheetFrame &)> builder);
// The style value of the layer behind the controller's current menu, whatever its kind.
const Json *coverMenuLayerStyleValue(const CoverDesignerController &controller, const char *key);

// A compact outlined action chip: icon, label, action.
class CoverMenuChip : public QToolButton {
    Q_OBJECT
public:
    CoverMenuChip(const QString &icon, const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

// A labelled slider over a range in equal steps, with a readout. It keeps the value the author
// set; a new starting value replaces it. A drag reports its start and end, so the caller can
// make the whole drag one edit.
class CoverSheetSlider : public QWidget {
    Q_OBJECT
public:
    CoverSheetSlider(const QString &label, double min, double max, double start, int divisions,
                     std::function<void(double)> onChanged, int fractionDigits = 0, QWidget *parent = nullptr);
    ~CoverSheetSlider() override;

    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;

    double value() const { return _value; }
    void setStart(double start);
    QSlider *slider() const { return _slider; }
    QString readout() const;
    // Moves the slider to the step nearest to `value`, as the author would.
    void moveTo(double value);

private:
    double _valueOfStep(int step) const;
    int _stepOf(double value) const;
    void _showValue();

    double _min;
    double _max;
    int _divisions;
    int _digits;
    double _start;
    double _value;
    bool _dragging = false;
    std::function<void(double)> _onChanged;
    QString _label;
    QSlider *_slider;
    QLabel *_readout;
};

// The eye button at the end of a menu row: crossed out while its layer is hidden.
class CoverVisibilityButton : public QToolButton {
    Q_OBJECT
public:
    explicit CoverVisibilityButton(QWidget *parent = nullptr);
    void setHidden(bool hidden);
    bool showsHidden() const { return _hidden; }

private:
    bool _hidden = false;
};

// One row of chips for the designer's current menu, and the visibility button. It follows
// the controller: the chip set and the eye change with the selection and the design.
class CoverPropertyMenu : public QWidget {
    Q_OBJECT
public:
    CoverPropertyMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent = nullptr);

    CoverVisibilityButton *visibilityButton() const { return _visibility; }
    QList<CoverMenuChip *> chips() const;
    CoverMenuChip *chip(const QString &labelKey) const;
    // Which set of chips shows: "background", "banner", "bgText", "bgImage", "bgOther", "text".
    virtual QString chipSet() const = 0;

protected:
    struct ChipDef {
        QString icon;
        QString labelKey;
        std::function<void(QWidget *sheetContext, CoverDesignerController &, const CoverMenuServices &)> action;
    };
    static QList<ChipDef> _textChips();
    virtual QList<ChipDef> _chipDefs() = 0;
    virtual bool _hidden() const;
    virtual void _toggleVisibility();
    void _refresh();
    // Called by each row's constructor: shows the chips and follows the language from then on.
    void _start();

    QPointer<CoverDesignerController> _controller;
    CoverMenuServices _services;

private:
    QWidget *_chipBox = nullptr;
    SharedWrapLayout *_chipRow = nullptr;
    CoverVisibilityButton *_visibility;
    QString _shownSet;
};

// A background item: texts get the text chips, images picture, colour and filter, the rest
// colour and filter.
class CoverBgItemMenu : public CoverPropertyMenu {
    Q_OBJECT
public:
    CoverBgItemMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent = nullptr);
    QString chipSet() const override;

protected:
    QList<ChipDef> _chipDefs() override;
};

class CoverBannerMenu : public CoverPropertyMenu {
    Q_OBJECT
public:
    CoverBannerMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent = nullptr);
    QString chipSet() const override { return QStringLiteral("banner"); }

protected:
    QList<ChipDef> _chipDefs() override;
};

class CoverBackgroundMenu : public CoverPropertyMenu {
    Q_OBJECT
public:
    CoverBackgroundMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent = nullptr);
    QString chipSet() const override { return QStringLiteral("background"); }

protected:
    QList<ChipDef> _chipDefs() override;
    bool _hidden() const override;
    void _toggleVisibility() override;
};

// The page's title, subtitle, author and section texts.
class CoverTextMenu : public CoverPropertyMenu {
    Q_OBJECT
public:
    CoverTextMenu(CoverDesignerController &controller, CoverMenuServices services, QWidget *parent = nullptr);
    QString chipSet() const override { return QStringLiteral("text"); }

protected:
    QList<ChipDef> _chipDefs() override;
};

// The menu row of a kind (coverPropertyMenuKindFor tells the kind of a current-menu key).
CoverPropertyMenu *coverPropertyMenu(CoverPropertyMenuKind kind, CoverDesignerController &controller,
                                     const CoverMenuServices &services, QWidget *parent = nullptr);

// The sheets of the layer menus, opened over `context`'s window. They hold the controller
// weakly: a sheet outliving the designer does nothing.
namespace CoverLayerSheets {
// The widget sheets open over: the services' context, else `menu`.
QWidget *sheetContextOf(const CoverMenuServices &services, QWidget *menu);
void showFilterSheet(QWidget *context, CoverDesignerController &controller);
void showColorSheet(QWidget *context, CoverDesignerController &controller);
// Background: the whole background's picture with its credit; otherwise the selected layer's.
void showPictureSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services,
                      bool background);
void showGradientSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services);
// A picture from the device, stored through the services, for the banner or the background.
// Cancelling says nothing; a failure says so while `menu` is still shown.
QCoro::Task<> pickLocalImage(QPointer<QWidget> menu, QPointer<CoverDesignerController> controller,
                             CoverMenuServices services, bool background);
} // namespace CoverLayerSheets

} // namespace inkvale
