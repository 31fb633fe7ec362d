#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

struct AppFontCatalogEntry;
class SharedHorizontalScroll;

struct SharedFontSwiperOption {
    QString id;
    QString label;
    std::optional<QString> family;
    bool isSystem = false;
    std::optional<QString> previewAsset;
    std::optional<QString> previewAssetZh;
    std::optional<QString> previewAssetEn;

    // The Chinese preview for "zh…" codes when there is one, else the English one when there
    // is one, else the generic preview (empty when none).
    QString previewAssetForLanguageCode(const QString &languageCode) const;

    // A catalogue font as the pickers show it, labelled for the interface language.
    static SharedFontSwiperOption fromCatalogEntry(const AppFontCatalogEntry &entry, const QString &languageCode);

    bool operator==(const SharedFontSwiperOption &) const = default;
};

// One font: its preview picture tinted in the preview colour, or its name in the font itself.
class SharedFontCard : public QWidget {
    Q_OBJECT
public:
    SharedFontCard(const SharedFontSwiperOption &option, bool selected, bool loading, const SharedPanelColors &colors,
                   std::function<void(const SharedFontSwiperOption &)> onSelected, QWidget *parent = nullptr);

    // The preview's width for the option in a language; the card is 20 wider and 68 high.
    static int previewWidth(bool isSystem, const QString &languageCode);
    bool isSelected() const { return _selected; }
    bool isLoading() const { return _loading; }
    // The tinted preview picture, when the option has one for the language.
    QImage preview() const { return _preview; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    SharedFontSwiperOption _option;
    QWidget *_label = nullptr;
    QWidget *_ring = nullptr;
    bool _selected;
    bool _loading;
    SharedPanelColors _colors;
    std::function<void(const SharedFontSwiperOption &)> _onSelected;
    QImage _preview;
};

// The fonts in a sideways strip 68 high, cards 10 apart.
class SharedFontSwiper : public QWidget {
    Q_OBJECT
public:
    // The strip's height: a card and the room its shadow and border take; what holds the strip
    // keeps at least this much, or the cards' bottoms are cut.
    static constexpr int stripHeight = 68 + 8;

    SharedFontSwiper(const QList<SharedFontSwiperOption> &options, const QString &selectedId,
                     const std::optional<QString> &loadingId, const SharedPanelColors &colors,
                     std::function<void(const SharedFontSwiperOption &)> onSelected, QWidget *parent = nullptr);

    QList<SharedFontCard *> cards() const { return _cards; }

private:
    QList<SharedFontCard *> _cards;
};

// The fonts in two columns 10 apart, each cell 2.15 times as wide as high; takes the height
// of its rows and does not scroll by itself. No card shows loading.
class SharedFontGrid : public QWidget {
    Q_OBJECT
public:
    SharedFontGrid(const QList<SharedFontSwiperOption> &options, const QString &selectedId,
                   const SharedPanelColors &colors, std::function<void(const SharedFontSwiperOption &)> onSelected,
                   QWidget *parent = nullptr);

    QList<SharedFontCard *> cards() const { return _cards; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<SharedFontCard *> _cards;
};

} // namespace inkvale
