#pragma once

#include "app/platform/ui_task.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace inkvale {

class AppFilePicker;
class AppShareService;

// `friendPoster` is the friend form ("friend" is a word of the language).
enum class InviteSharePosterType { friendPoster, community };

struct InviteSharePosterTheme {
    QString id;
    QString friendAsset;
    QString communityAsset;
};

// The three poster looks, in order.
const QList<InviteSharePosterTheme> &inviteSharePosterThemes();
// The 31-bit FNV-1a variant over the trimmed, upper-cased code's UTF-16 units (0x811C9DC5 for
// an empty code is never reached: that gives index 0 directly).
quint32 inviteSharePosterThemeHash(const QString &code);
int resolveInviteSharePosterThemeIndex(const QString &code);
const InviteSharePosterTheme &resolveInviteSharePosterTheme(const QString &code);

// What the poster shows.
struct InviteSharePosterContent {
    QString link;
    QString inviteCode;
    QString appTitle;
    InviteSharePosterType posterType = InviteSharePosterType::friendPoster;
    QString posterTitle;
    QString posterSubtitle;
    std::optional<QString> inviterLabel;
    std::optional<QString> inviterAvatarUrl;
    std::optional<QString> codeLabel;
};

// The poster: at most 360 wide, 4 : 5, corners of 20; the theme's picture, a dark veil, the
// heading and the QR plate, and the footer with the code. The same painting serves the screen
// and the captured picture.
class InviteSharePoster : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;
    static constexpr double plateShare = 0.37;

    explicit InviteSharePoster(InviteSharePosterContent content, QWidget *parent = nullptr);

    const InviteSharePosterContent &content() const { return _content; }
    // The asset the background comes from.
    QString backgroundAsset() const;
    // Whether the link fits a QR code; the plate shows the failure text otherwise.
    bool hasCode() const;
    // The plate's square in logical pixels for a poster of this width.
    static QRectF plateRect(const QSizeF &size, const InviteSharePosterContent &content);
    // The poster painted at a device pixel ratio; a null image for a poster of no size.
    QImage render(double pixelRatio) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _paint(QPainter &painter, const QSizeF &size, double pixelRatio) const;

    InviteSharePosterContent _content;
};

// The inputs of the share block.
struct InviteQrCardInputs {
    InviteSharePosterContent poster;
    std::shared_ptr<AppShareService> shareService;
    // Where a saved poster goes when the share service cannot share files.
    std::shared_ptr<AppFilePicker> filePicker;
    QString description;
    QString primaryLabel;
    QString shareSubject;
    QString failureMessage;
    std::function<void()> onCopyCode;
    std::function<void()> onCopyLink;
    std::optional<QString> copyCodeTooltip;
    std::optional<QString> copyLinkTooltip;
};

// The share block of the share page: the poster, a line under it, and three controls (share or
// save the poster as a picture, copy the code, copy the link). While a share runs none of
// them acts.
class InviteQrCard : public QWidget {
    Q_OBJECT
public:
    explicit InviteQrCard(InviteQrCardInputs inputs, QWidget *parent = nullptr);

    InviteSharePoster *poster() const { return _poster; }
    bool isSharing() const { return _sharing; }
    // The poster as a PNG at three times its size; nothing when there is no poster to capture.
    std::optional<QByteArray> _capturePng() const;
    UiTask<> _shareImage();

protected:
    // The poster takes the card's width up to its own maximum, at 4 : 5.
    void resizeEvent(QResizeEvent *event) override;

private:
    void _showFailure();
    void _updateControls();
    // The folder a shared poster is written into, private to this user; removed after.
    static std::optional<QString> _writePrivateFile(const QByteArray &bytes, const QString &folder);

    InviteQrCardInputs _inputs;
    InviteSharePoster *_poster = nullptr;
    QPushButton *_primary = nullptr;
    QToolButton *_copyCode = nullptr;
    QToolButton *_copyLink = nullptr;
    QWidget *_primarySpinner = nullptr;
    bool _sharing = false;
};

} // namespace inkvale
