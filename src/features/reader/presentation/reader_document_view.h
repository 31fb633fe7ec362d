#pragma once

#include "features/reader/presentation/reader_content_view_config.h"

#include <QHash>
#include <QImage>
#include <QTextBrowser>

#include <memory>
#include <optional>

namespace inkvale {

class AppTimerHandle;

// A document chapter (ebooks, articles) as one scrolled column rendered from its Markdown,
// without HTML. Pictures come from the bundled assets and over https; local files only for
// books the author is writing and only from the work's picture folder; anything else, and a
// picture that cannot be shown, is a box with its alt text. The reading position is a share
// of the scroll extent mapped onto the chapter's source text.
class ReaderDocumentView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ReaderDocumentView(QWidget *parent = nullptr);
    ~ReaderDocumentView() override;

    void configure(const ReaderContentViewConfig &config, std::optional<qint64> initialSourceOffset);

    // Where a picture target may be read from for a book.
    enum class ImageSource { asset, https, localFile, refused };
    static ImageSource imageSourceOf(const QString &path, bool isAuthoring);
    // The target with a leading "resource:" removed.
    static QString imagePathOf(const QString &target);

    // The body font: the reader's at max(12, size - 1).
    QFont bodyFont() const;
    const QString &sourceText() const { return _sourceText; }

    void _restoreInitialAnchor();
    void _notifyCurrentAnchor();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _applyStyles();
    QImage _fallbackImage(const QString &altText) const;
    void _imageArrived(const QUrl &name, const QImage &image);
    QString _altTextFor(const QUrl &name) const;

    ReaderContentViewConfig _config;
    ReaderStyleState _style;
    QString _sourceText;
    std::optional<qint64> _initialSourceOffset;
    bool _configured = false;
    // Pictures asked for and not there yet; each is asked for once.
    QHash<QUrl, bool> _requested;
    quint64 _generation = 0;
    std::unique_ptr<AppTimerHandle> _restoreTimer;
};

} // namespace inkvale
