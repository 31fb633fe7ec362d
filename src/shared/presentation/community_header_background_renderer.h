#pragma once

#include "shared/domain/community_header_background.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace inkvale {

class CoverResolvedImage;

// Draws an academy's header look into whatever box it is given: the academy page's header
// band, the picker's preview and the small covers of the academy cards. Pictures cover the
// box, centred; a picture that cannot be shown leaves a dark slate box, except the default
// art's cover picture, whose failure leaves the gradient ground.
class CommunityHeaderBackgroundRenderer : public QWidget {
    Q_OBJECT
public:
    static QColor darkFill() { return QColor(0x1F, 0x29, 0x37); }

    CommunityHeaderBackgroundRenderer(const CommunityHeaderBackground &background,
                                      const std::optional<QString> &title = std::nullopt,
                                      const std::optional<QString> &imageUrl = std::nullopt, bool showInitials = false,
                                      QWidget *parent = nullptr);

    const CommunityHeaderBackground &background() const { return _background; }
    // The first two user-perceived characters of the title, when the default art shows them.
    QString initials() const;
    // The picture view for picture looks and for the default art's network picture.
    CoverResolvedImage *picture() const { return _picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool _isNetworkUrl(const QString &text);
    void _paintDefaultArt(QPainter &painter);

    CommunityHeaderBackground _background;
    QString _title;
    QString _imageUrl;
    bool _showInitials;
    QImage _builtIn;
    CoverResolvedImage *_picture = nullptr;
    QWidget *_shade = nullptr;
};

} // namespace inkvale
