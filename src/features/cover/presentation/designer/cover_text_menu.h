#pragma once

#include "features/cover/application/cover_font_service.h"
#include "features/cover/presentation/designer/cover_property_menus.h"
#include "shared/data/json_support.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QButtonGroup;

namespace inkvale {

class CoverDesignerController;

// A compact icon toggle, filled while active.
class CoverBiuToggle : public QToolButton {
    Q_OBJECT
public:
    CoverBiuToggle(const QString &icon, const QString &accessibleName, std::function<void()> onPressed,
                   QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return _active; }

private:
    void _paintIcon();

    QString _icon;
    bool _active = false;
};

// The size sheet's content: four sliders that start at the text's values, then the alignment
// and bold, italic and upper case, which follow the controller while the sheet is open.
class CoverTextSizeSheet : public QWidget {
    Q_OBJECT
public:
    explicit CoverTextSizeSheet(CoverDesignerController &controller, QWidget *parent = nullptr);

    CoverSheetSlider *slider(const QString &styleKey) const;
    QAbstractButton *alignButton(const QString &alignment) const;
    // The alignment shown, or empty when no segment is selected.
    QString shownAlignment() const;
    CoverBiuToggle *toggle(const QString &styleKey) const;

private:
    void _follow();

    QPointer<CoverDesignerController> _controller;
    QHash<QString, CoverSheetSlider *> _sliders;
    QButtonGroup *_align;
    QHash<QString, QAbstractButton *> _alignButtons;
    QHash<QString, CoverBiuToggle *> _toggles;
};

// Loads a font for every text of the page and applies it as one edit. A font that fails to
// load changes nothing and says so over `notice`; the system font removes the family. True
// when the design changed hands.
QCoro::Task<bool> coverApplyQuickFont(QPointer<CoverDesignerController> controller,
                                      std::shared_ptr<CoverFontService> fonts, CoverFontItem font,
                                      QPointer<QWidget> notice);

// The four sheets behind the text chips, shared by the text menu and the background item's
// text branch.
namespace CoverTextMenuMixin {
void showFontSheet(QWidget *context, CoverDesignerController &controller, const CoverMenuServices &services);
void showSizeSheet(QWidget *context, CoverDesignerController &controller);
void showTextColorPicker(QWidget *context, CoverDesignerController &controller);
void showTextStyleStudioSheet(QWidget *context, CoverDesignerController &controller);
} // namespace CoverTextMenuMixin

} // namespace inkvale
