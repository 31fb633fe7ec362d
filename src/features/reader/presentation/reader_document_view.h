#pragma once

#include "features/reader/presentation/reader_content_view_config.h"
#include "features/reader/presentation/reader_line_selection.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTextBrowser>

#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

class AppTimerHandle;

// A document chapter (ebooks, articles) as one scrolled column rendered from its Markdown,
// without HTML. Pictures come from the bundled assets and over https; local files only for
// books the author is writing and only from the work's picture folder; anything else, and a
// picture that cannot be shown, is a box with its alt text. The reading position is a share
// of the scroll extent mapped onto the chapter's source text. Text is selected within one
// laid-out line, by the pointer or by Shift with the arrows as on a page, and a selection
// offers the reader's toolbar; the plain arrows and the page keys scroll.
class ReaderDocumentView : public QTextBrowser, private ReaderLineSelectionHost {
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
    // The chapter's Markdown as the column renders it. The editor keeps an empty paragraph as a
    // line holding only "<br>", which the renderer (HTML off) would show as text: such a line
    // becomes an empty-looking paragraph. Fenced code is left alone.
    static QString displayMarkdown(const QString &markdown);

    // The body font: the reader's at max(12, size - 1).
    QFont bodyFont() const;
    const QString &sourceText() const { return _sourceText; }

    // The selection as (line, start, end) in the text of a laid-out line, when there is one.
    std::optional<ReaderLineSelection> selection() const { return _selection; }
    // The text of a laid-out line, as its selection offsets count.
    QString lineText(int line) const;
    ReaderSelectionToolbar *toolbar() const { return _toolbar.data(); }
    QMenu *standardMenu() const { return _standardMenu.data(); }
    // The selection keys (as on a page) and the menu key, also from the content view holding
    // the keyboard for this view; false for any other key.
    bool handleSelectionKey(QKeyEvent *event) { return handleReaderSelectionKey(*this, event); }
    void openMenuFromKeyboard();

    void _restoreInitialAnchor();
    void _notifyCurrentAnchor();

protected:
    QVariant loadResource(int type, const QUrl &name) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A laid-out line of the rendered document and where its text lies in the chapter's
    // source text; lines that are no paragraph's text (pictures, rules) have no text.
    struct DocumentLine {
        // The document position of the line's first selectable character.
        int position = 0;
        QString text;
        int paragraphIndex = -1;
        qint64 sourceStart = 0;
        double top = 0;
    };
    const std::vector<DocumentLine> &_documentLines() const;
    // The layout changed: lines are found again and a selection made in the old ones goes.
    void _dropLines();
    // The viewport's margins: the style's, the header and footer bands, the reading measure.
    void _applyMargins();
    std::optional<ReaderSelectionAction> _selectionCommand(const QString &action) const;
    void _showToolbar();
    void _openMenu(QPoint at);
    void _copySelection();
    void _showSelection();

    QStringList selectionLines() const override;
    int selectionStartLine() const override;
    std::optional<ReaderLineSelection> lineSelection() const override { return _selection; }
    void setLineSelection(std::optional<ReaderLineSelection> selection) override;
    bool selectionMenusOffered() const override { return _config.isAuthoring || _config.supportsCommentPanel; }
    void showSelectionToolbar() override { _showToolbar(); }
    bool selectionMenuShown() const override { return bool(_toolbar); }
    void hideSelectionMenus() override;
    void copyLineSelection() override { _copySelection(); }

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
    mutable std::optional<std::vector<DocumentLine>> _lines;
    std::optional<ReaderLineSelection> _selection;
    QPointer<ReaderSelectionToolbar> _toolbar;
    QPointer<QMenu> _standardMenu;
};

} // namespace inkvale
