#pragma once

#include "app/platform/ui_task.h"
#include "features/cover/application/cover_font_service.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class SharedFontSwiper;

// A font's label: its English name when English is preferred and it has one, else its name,
// else its English name.
QString coverFontDisplayLabel(const CoverFontItem &font, bool preferEnglish);

// The cover's font picker: every catalogue font as a preview card, the current one marked. A
// chosen font is loaded before it is handed on; a failed load is handed on too. Nothing is
// handed on once the sheet has gone.
class CoverFontSwiperSheet : public QWidget {
    Q_OBJECT
public:
    CoverFontSwiperSheet(std::optional<QString> currentFontId, std::function<void(const CoverFontItem &)> onSelected,
                         std::shared_ptr<CoverFontService> service = nullptr, QWidget *parent = nullptr);

    // System default first, then the two reading faces, then the rest by name.
    static QList<CoverFontItem> sortFonts(QList<CoverFontItem> fonts);

    bool fontsLoaded() const { return _loaded; }
    const QList<CoverFontItem> &fonts() const { return _fonts; }
    const std::optional<QString> &loadingId() const { return _loadingId; }
    SharedFontSwiper *swiper() const { return _swiper; }
    void _handleSelect(const CoverFontItem &font);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static UiTask<> _loadFonts(QPointer<CoverFontSwiperSheet> self, std::shared_ptr<CoverFontService> service);
    static UiTask<> _select(QPointer<CoverFontSwiperSheet> self, std::shared_ptr<CoverFontService> service,
                                 CoverFontItem font);
    void _build();

    std::optional<QString> _currentFontId;
    std::function<void(const CoverFontItem &)> _onSelected;
    std::shared_ptr<CoverFontService> _service;
    bool _started = false;
    bool _loaded = false;
    QList<CoverFontItem> _fonts;
    std::optional<QString> _loadingId;
    QWidget *_body = nullptr;
    SharedFontSwiper *_swiper = nullptr;
};

} // namespace inkvale
