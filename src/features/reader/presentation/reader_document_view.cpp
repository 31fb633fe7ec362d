/*
 * Shows a whole chapter as Markdown in a scrolling text browser, with selections kept inside one
 * laid-out line. configure() takes the inputs, reloads the text only when the content or opening
 * place differs, and schedules the scroll restore on the clock. Scroll position and source offset
 * are converted into each other by their share of the whole. Laid-out lines are matched to source
 * paragraphs on demand and kept in `_lines` until a reload, new width, new margins or an arriving
 * picture drops them. Picture loads carry a generation number, so a result for an earlier text is
 * ignored.
 */
#include "features/reader/presentation/reader_document_view.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_clock.h"
#include "shared/domain/app_exception.h"
#include "app/platform/app_tasks.h"
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/presentation/reader_body_text.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/text_rules.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// What a laid-out line keeps out of its selectable text: spaces, line separators and the
// stand-ins of pictures.
bool isLineGap(QChar c) { return c.isSpace() || c == QChar::ObjectReplacementCharacter || c == QChar(0xFEFF); }

bool isAssetPath(const QString &path) {
    return path.startsWith(QStringLiteral("assets/")) || path.startsWith(QStringLiteral(":/assets/"));
}

} // namespace

ReaderDocumentView::ReaderDocumentView(QWidget *parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("reader-document-view"));
    // Otherwise the browser would navigate to a clicked link itself and replace the chapter; now a
    // click only emits anchorClicked.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString target = url.toString();
        if (!TextRules::isBlank(target) && _config.onOpenLink) _config.onOpenLink(target);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _notifyCurrentAnchor(); });
}

ReaderDocumentView::~ReaderDocumentView() = default;

// Swaps a line holding nothing but a `<br>` for `&nbsp;`, so the empty paragraph survives a parse
// without HTML. `Hello<br>` is left alone, since the pattern must cover the whole line.
QString ReaderDocumentView::displayMarkdown(const QString &markdown) {
    static const QRegularExpression emptyParagraph(QStringLiteral("^\\s{0,3}<br\\s*/?>\\s*$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fence(QStringLiteral("^\\s{0,3}(```|~~~)"));
    if (!markdown.contains(QLatin1String("<br"), Qt::CaseInsensitive)) return markdown;
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inFence = false;
    for (QString &line : lines) {
        // A fence line flips the state, so a `<br>` line between two ``` lines stays as the code
        // it is.
        if (fence.match(line).hasMatch()) inFence = !inFence;
        else if (!inFence && emptyParagraph.match(line).hasMatch()) line = QStringLiteral("&nbsp;");
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReaderDocumentView::imagePathOf(const QString &target) {
    const QString trimmed = TextRules::trim(target);
    // The prefix is nine characters long: `resource:assets/a.png` gives `assets/a.png`.
    return trimmed.startsWith(QStringLiteral("resource:")) ? trimmed.mid(9) : trimmed;
}

ReaderDocumentView::ImageSource ReaderDocumentView::imageSourceOf(const QString &path, bool isAuthoring) {
    if (path.isEmpty()) return ImageSource::refused;
    // Tested before the scheme, because `assets/a.png` has none and would otherwise pass for a
    // local file or be refused.
    if (isAssetPath(path)) return ImageSource::asset;
    const QUrl url(path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A drive path such as `C:/a.png` parses with the scheme `c`, so it is refused below like any
    // other unknown scheme.
    if (scheme == QStringLiteral("https")) return url.isValid() && !url.host().isEmpty() ? ImageSource::https : ImageSource::refused;
    // "file:", plain http and every other scheme stay closed to book content.
    if (!scheme.isEmpty()) return ImageSource::refused;
    // What is left has no scheme, so it is treated as a file path, which only an authoring book
    // may use.
    return isAuthoring ? ImageSource::localFile : ImageSource::refused;
}

QFont ReaderDocumentView::bodyFont() const { return readerDrawingFont(_style); }

void ReaderDocumentView::configure(const ReaderContentViewConfig &config, std::optional<qint64> initialSourceOffset) {
    // Compared before `_config` is overwritten. Colours and margins are refreshed on every call,
    // but the text is parsed and the scroll place set again only when one of these differs.
    const bool reload = !_configured || config.chapter.id != _config.chapter.id ||
                        config.chapter.content != _config.chapter.content ||
                        config.chapterNavigationSerial != _config.chapterNavigationSerial ||
                        initialSourceOffset != _initialSourceOffset;
    _config = config;
    if (!_config.clock) _config.clock = AppClock::system();
    _style = readerLayoutStyle(_config.style ? *_config.style : ReaderStyleState());
    _sourceText = buildReaderChapterSourceText(_config.paragraphs);
    _initialSourceOffset = initialSourceOffset;
    // Must be set before _applyMargins(), which returns at once while it is false.
    _configured = true;
    setAccessibleName(_config.displayTitle);

    _applyMargins();
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, _config.colors.text);
    colors.setColor(QPalette::Link, _config.colors.accent);
    // Horizontal rules are drawn in this role.
    colors.setColor(QPalette::Dark, withAlpha(_config.colors.text, 0.18));
    setPalette(colors);
    // A thin bar in the page's own colours over the page.
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(AppColors::css(_config.colors.divider)));
    if (!reload) return;

    // Picture loads started for the previous text see another generation and drop their result;
    // clearing `_requested` lets the same names be loaded for the new one.
    ++_generation;
    _requested.clear();
    // Lines and selection hold positions in the old text, so they go before it does.
    _dropLines();
    document()->clear();
    document()->setDefaultFont(bodyFont());
    document()->setDocumentMargin(0);
    // HTML is not interpreted here, which is why displayMarkdown() has dealt with the empty `<br>`
    // paragraphs beforehand.
    document()->setMarkdown(displayMarkdown(_config.chapter.content),
                            QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                            QTextDocument::MarkdownNoHTML));
    _applyStyles();
    _restoreTimer = _config.clock->schedule(0, [this] {
        _restoreTimer.reset();
        _restoreInitialAnchor();
    });
}

void ReaderDocumentView::_applyStyles() {
    const double f = _style.fontSize;
    const double h = _style.lineHeight;
    // One pixel under the chosen size but never below 12: 18 gives 17, and 12 stays 12.
    const double body = std::max(12.0, f - 1);
    const double spacing = _style.resolveParagraphSpacingPixels();
    // Read first, then write: changing formats merges fragments under a running iterator.
    struct Change {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<std::pair<int, QTextBlockFormat>> blockChanges;
    QList<Change> changes;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        const int heading = blockFormat.headingLevel();
        const bool quote = blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        // Either property marks a code block; a block without a fence or a language is treated as
        // ordinary text.
        const bool code = blockFormat.hasProperty(QTextFormat::BlockCodeFence) ||
                          blockFormat.hasProperty(QTextFormat::BlockCodeLanguage);
        double size = body;
        double lineHeight = h;
        bool bold = false;
        // With a font size of 20 and a line height of 1.5, level 1 becomes 29 px at 1.3 and level
        // 3 becomes 24 px at 1.36. The floors keep tight settings from making large headings
        // overlap. Levels 5 and 6 are body size in bold.
        switch (heading) {
        case 1: size = f * 1.45; bold = true; lineHeight = std::max(1.15, h - 0.2); break;
        case 2: size = f * 1.3; bold = true; lineHeight = std::max(1.18, h - 0.18); break;
        case 3: size = f * 1.18; bold = true; lineHeight = std::max(1.2, h - 0.14); break;
        case 4: size = f * 1.08; bold = true; break;
        case 5:
        case 6: bold = true; break;
        default: break;
        }
        // Proportional height is a percentage, so 1.5 is passed as 150.
        blockFormat.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        // Headings and list items keep the margins the Markdown import gave them.
        if (heading == 0 && !block.textList()) blockFormat.setBottomMargin(spacing);
        if (quote || code) blockFormat.setBackground(_config.colors.surface);
        blockChanges.append({block.position(), blockFormat});

        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat current = fragment.charFormat();
            // A picture's format carries its name and alt text, which loadResource() depends on;
            // it is left untouched.
            if (current.isImageFormat()) continue;
            const bool inlineCode = current.fontFixedPitch() || code;
            // The fragment's own format with the table's font: sizes are final, so the
            // importer's heading adjustment goes (it would scale any size again).
            QTextCharFormat format = current;
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            format.clearProperty(QTextFormat::FontPointSize);
            QFont font = bodyFont();
            // Code has its own size even inside a heading: at 20 it is 17.6, rounded to 18, and at
            // 13 the floor of 12 applies.
            font.setPixelSize(int(std::lround(inlineCode ? std::max(12.0, f * 0.88) : size)));
            if (inlineCode) font.setFamilies({QStringLiteral("monospace")});
            if (bold || current.fontWeight() >= QFont::DemiBold) font.setWeight(QFont::Bold);
            font.setItalic(current.fontItalic() || quote);
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
            // Cleared once more after setFont(), so the pixel size is the only size left in the
            // format.
            format.clearProperty(QTextFormat::FontPointSize);
            // The link test comes first, so a link inside a quote still has the accent and
            // underline.
            if (current.isAnchor()) {
                format.setForeground(_config.colors.accent);
                format.setFontUnderline(true);
            } else if (quote) {
                format.setForeground(withAlpha(_config.colors.text, 0.9));
            } else {
                format.setForeground(_config.colors.text);
            }
            changes.append({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(document());
    // One edit block joins all the format changes into a single document change instead of one per
    // fragment.
    cursor.beginEditBlock();
    // Neither loop inserts or removes characters, so the positions collected above stay valid
    // throughout.
    for (const auto &[position, format] : blockChanges) {
        cursor.setPosition(position);
        cursor.setBlockFormat(format);
    }
    for (const Change &change : changes) {
        cursor.setPosition(change.position);
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.format);
    }
    cursor.endEditBlock();
}

// A resource is requested by name alone, so its alt text has to be found in the document. The
// first picture with that name supplies it; no match gives an empty string, which _fallbackImage()
// draws as "Image".
QString ReaderDocumentView::_altTextFor(const QUrl &name) const {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && QUrl(format.toImageFormat().name()) == name) {
                return TextRules::trim(format.stringProperty(QTextFormat::ImageAltText));
            }
        }
    }
    return {};
}

QImage ReaderDocumentView::_fallbackImage(const QString &altText) const {
    const int width = std::max(120, viewport()->width());
    // Three text sizes high with a floor of 48: a size of 20 gives 60, and 14 gives 48 instead of
    // 42.
    const int height = int(std::lround(std::max(48.0, _style.fontSize * 3)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(_config.colors.surface);
    QPainter painter(&image);
    QFont font = bodyFont();
    painter.setFont(font);
    painter.setPen(_config.colors.secondaryText);
    painter.drawText(image.rect(), Qt::AlignCenter | Qt::TextWordWrap,
                     altText.isEmpty() ? QStringLiteral("Image") : altText);
    return image;
}

// Answers at once with a picture or a fallback box, because layout and painting cannot wait. A
// slower load runs as a detached task and hands its picture to _imageArrived().
QVariant ReaderDocumentView::loadResource(int type, const QUrl &name) {
    if (type != QTextDocument::ImageResource) return {};
    const QString path = imagePathOf(name.toString());
    const QString alt = _altTextFor(name);
    const QImage fallback = _fallbackImage(alt);
    // Comes before the source is even classified, so it holds for bundle, network and local
    // pictures alike.
    if (_config.loadsNoResources) return fallback;
    switch (imageSourceOf(path, _config.isAuthoring)) {
    case ImageSource::asset: {
        // `:/assets/a.png` becomes `assets/a.png`, the form both spellings are loaded under.
        const QString assetPath = path.startsWith(QStringLiteral(":/")) ? path.mid(2) : path;
        QByteArray bytes;
        // A picture the bundle does not hold is a fallback box, not a chapter that fails.
        try {
            bytes = AppAssetBundle::shared()->load(assetPath);
        } catch (const AppException &) {
            return fallback;
        }
        const QImage image = NetworkImageLoader::decode(bytes, NetworkImagePolicy());
        return image.isNull() ? fallback : image;
    }
    case ImageSource::https: {
        if (const std::optional<QImage> cached = NetworkImageLoader::shared().cached(path); cached && !cached->isNull()) {
            return *cached;
        }
        // Qt may ask for the same name many times. It is noted before the task starts, so each
        // name is loaded once per loaded text, even if that load fails.
        if (!_requested.contains(name)) {
            _requested.insert(name, true);
            QPointer<ReaderDocumentView> self(this);
            const quint64 generation = _generation;
            // The values are parameters, not captures: the coroutine frame copies its parameters,
            // while the captures of this temporary lambda would be gone after the first
            // suspension.
            detachTask([](QPointer<ReaderDocumentView> self, QUrl name, QString path, quint64 generation) -> QCoro::Task<> {
                const QImage image = co_await NetworkImageLoader::shared().load(path);
                // The view may be deleted or reloaded during the wait, so both are tested before
                // it is used.
                if (self && self->_generation == generation && !image.isNull()) self->_imageArrived(name, image);
            }(self, name, path, generation));
        }
        return fallback;
    }
    case ImageSource::localFile: {
        // Without a reader the fallback box simply stays.
        if (_config.readLocalImage && !_requested.contains(name)) {
            _requested.insert(name, true);
            QPointer<ReaderDocumentView> self(this);
            const quint64 generation = _generation;
            // The task owns its copy, so a configure() during the read cannot take the reader away
            // from it.
            const ReaderLocalImageReader reader = _config.readLocalImage;
            detachTask([](QPointer<ReaderDocumentView> self, ReaderLocalImageReader reader, QUrl name, QString path,
                          quint64 generation) -> QCoro::Task<> {
                const std::optional<QByteArray> bytes = co_await reader(path);
                // The view is tested once before decoding, to save that work, and again after it,
                // because decoding suspends too.
                if (!bytes || !self) co_return;
                const QImage image = co_await NetworkImageLoader::decodeOffThread(*bytes, NetworkImagePolicy());
                if (self && self->_generation == generation && !image.isNull()) self->_imageArrived(name, image);
            }(self, reader, name, path, generation));
        }
        return fallback;
    }
    case ImageSource::refused: return fallback;
    }
    return fallback;
}

void ReaderDocumentView::_imageArrived(const QUrl &name, const QImage &image) {
    const int width = std::max(1, viewport()->width());
    // Only shrinks: in a viewport 800 wide, a picture of 1200 becomes 800 and one of 300 stays
    // 300.
    const QImage shown = image.width() > width ? image.scaledToWidth(width, Qt::SmoothTransformation) : image;
    document()->addResource(QTextDocument::ImageResource, name, shown);
    // Adding the resource does not move the text by itself; marking everything dirty makes the
    // layout take up the picture's real size.
    document()->markContentsDirty(0, document()->characterCount());
    // Pictures sit in blocks of their own: the lines keep their order, only their places move.
    _lines.reset();
}

void ReaderDocumentView::_restoreInitialAnchor() {
    // Lays the whole document out, so the scroll extent is final.
    document()->documentLayout()->blockBoundingRect(document()->lastBlock());
    QScrollBar *bar = verticalScrollBar();
    const int maximum = bar->maximum();
    const qint64 length = _sourceText.size();
    int target = 0;
    if (maximum > 0 && length > 0 && _initialSourceOffset) {
        // An offset of 500 in 2000 characters is a share of 0.25, which puts a bar with a maximum
        // of 800 at 200. Offsets outside the text are clamped to its ends.
        const double share = double(std::clamp<qint64>(*_initialSourceOffset, 0, length)) / double(length);
        target = std::clamp(int(std::lround(maximum * share)), 0, maximum);
    }
    // The bar's signal would also call _notifyCurrentAnchor(). With it blocked, the explicit call
    // reports exactly once, even when the value did not change.
    const QSignalBlocker blocker(bar);
    bar->setValue(target);
    _notifyCurrentAnchor();
}

void ReaderDocumentView::_notifyCurrentAnchor() {
    if (!_config.onPageChanged) return;
    const qint64 length = _sourceText.size();
    if (length <= 0) {
        // An empty text is still reported, as page 0 of 1 at offset 0.
        _config.onPageChanged(0, 1, 0);
        return;
    }
    const QScrollBar *bar = verticalScrollBar();
    const int maximum = bar->maximum();
    // A chapter that fits without scrolling has a maximum of 0 and counts as being at its start.
    const double fraction = maximum > 0 ? std::clamp(double(bar->value()) / maximum, 0.0, 1.0) : 0.0;
    // The reverse of the restore: a bar at 200 of 800 over 2000 characters reports 500. The whole
    // document counts as one page.
    _config.onPageChanged(0, 1, std::clamp<qint64>(std::llround(double(length) * fraction), 0, length));
}

void ReaderDocumentView::paintEvent(QPaintEvent *event) {
    QTextBrowser::paintEvent(event);
    // The accent bar left of block quotes.
    QPainter painter(viewport());
    // The layout works in document coordinates and the painter in viewport ones, so the scroll
    // position is taken off.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) <= 0) continue;
        const QRectF box = document()->documentLayout()->blockBoundingRect(block).translated(offset);
        if (box.bottom() < 0 || box.top() > viewport()->height()) continue;
        painter.fillRect(QRectF(box.left(), box.top(), 3, box.height()), _config.colors.accent);
    }
}

// ---------------------------------------------------------------- selection

const std::vector<ReaderDocumentView::DocumentLine> &ReaderDocumentView::_documentLines() const {
    // Callers get a reference into `_lines`, so it must not be kept across anything that resets
    // the member.
    if (_lines) return *_lines;
    std::vector<DocumentLine> lines;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // Lays the whole document out, so every block has its lines.
    layout->blockBoundingRect(document()->lastBlock());
    const QStringList &paragraphs = _config.paragraphs;
    const QList<qint64> starts = _resolveReaderParagraphSourceStarts(paragraphs);
    // The rendered text follows the paragraphs in order: each line is looked for in the
    // paragraph the last one was found in, after it, then in the paragraphs that follow.
    int paragraph = 0;
    // Where the last match ended, so repeated words move forward. If "la la la" wraps after the
    // second word, "la" is searched from 5 and found at 6, not at 0.
    qsizetype from = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *blockLayout = block.layout();
        if (!blockLayout) continue;
        const QString blockText = block.text();
        const double blockTop = layout->blockBoundingRect(block).top();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine textLine = blockLayout->lineAt(i);
            const QString raw = blockText.mid(textLine.textStart(), textLine.textLength());
            // Gaps are trimmed at both ends only; those inside the line stay and must match the
            // paragraph as they are.
            qsizetype lead = 0;
            qsizetype tail = raw.size();
            while (lead < tail && isLineGap(raw.at(lead))) ++lead;
            while (tail > lead && isLineGap(raw.at(tail - 1))) --tail;
            DocumentLine line;
            // The document position of the first character kept: a block at 40, a line starting at
            // 12 and one leading space give 53.
            line.position = block.position() + textLine.textStart() + int(lead);
            line.top = blockTop + textLine.y();
            const QString text = raw.mid(lead, tail - lead);
            for (int p = paragraph; !text.isEmpty() && p < paragraphs.size(); ++p) {
                const qsizetype at = paragraphs.at(p).indexOf(text, p == paragraph ? from : 0);
                // A line found nowhere leaves the search place as it was, so the next line is
                // still looked for from there.
                if (at < 0) continue;
                line.text = text;
                line.paragraphIndex = p;
                line.sourceStart = starts.at(p) + at;
                paragraph = p;
                from = at + text.size();
                break;
            }
            // Unmatched lines are kept with empty text, so an index here is the number of the line
            // as laid out.
            lines.push_back(std::move(line));
        }
    }
    _lines = std::move(lines);
    return *_lines;
}

// The selection stores a line index and the toolbar is placed by it, so neither outlives the
// lines.
void ReaderDocumentView::_dropLines() {
    _lines.reset();
    _selection.reset();
    hideSelectionMenus();
}

QString ReaderDocumentView::lineText(int line) const {
    const std::vector<DocumentLine> &lines = _documentLines();
    return line >= 0 && line < int(lines.size()) ? lines.at(size_t(line)).text : QString();
}

QStringList ReaderDocumentView::selectionLines() const {
    QStringList texts;
    for (const DocumentLine &line : _documentLines()) texts << line.text;
    return texts;
}

int ReaderDocumentView::selectionStartLine() const {
    // The first line the reader sees.
    const int top = verticalScrollBar()->value();
    const std::vector<DocumentLine> &lines = _documentLines();
    for (int i = 0; i < int(lines.size()); ++i) {
        // The extra pixel allows for fractional tops: a line at 99.6 still counts as visible with
        // the bar at 100.
        if (lines.at(size_t(i)).top + 1 >= top) return i;
    }
    // Reached when there are no lines or all of them begin above the visible part.
    return 0;
}

void ReaderDocumentView::setLineSelection(std::optional<ReaderLineSelection> selection) {
    _selection = selection;
    _showSelection();
}

void ReaderDocumentView::_showSelection() {
    const std::vector<DocumentLine> &lines = _documentLines();
    // No selection, or a line index out of range, clears the highlight but leaves the text cursor
    // in place.
    if (!_selection || _selection->line < 0 || _selection->line >= int(lines.size())) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        setTextCursor(cursor);
        return;
    }
    const DocumentLine &line = lines.at(size_t(_selection->line));
    const qsizetype length = line.text.size();
    QTextCursor cursor(document());
    // The start becomes the cursor's anchor and the end its moving side, so scrolling below
    // follows the end, also when it lies before the start.
    cursor.setPosition(line.position + int(std::clamp<qsizetype>(_selection->start, 0, length)));
    cursor.setPosition(line.position + int(std::clamp<qsizetype>(_selection->end, 0, length)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // The selection scrolls into view as the keyboard moves it.
    ensureCursorVisible();
}

// Builds the command for the selection, or none when there is no selection or its line has no
// source paragraph. Callers pass an empty action just to ask whether the selection can be acted
// on.
std::optional<ReaderSelectionAction> ReaderDocumentView::_selectionCommand(const QString &action) const {
    if (!_selection) return std::nullopt;
    const std::vector<DocumentLine> &lines = _documentLines();
    if (_selection->line < 0 || _selection->line >= int(lines.size())) return std::nullopt;
    const DocumentLine &line = lines.at(size_t(_selection->line));
    if (line.paragraphIndex < 0) return std::nullopt;
    return readerSelectionCommand(action, line.text, *_selection, line.paragraphIndex, line.sourceStart);
}

void ReaderDocumentView::_showToolbar() {
    hideSelectionMenus();
    const std::optional<ReaderSelectionAction> command = _selectionCommand(QString());
    if (!command) return;
    QTextCursor at(document());
    at.setPosition(_documentLines().at(size_t(_selection->line)).position + int(command->selectionStart));
    const QRect box = cursorRect(at);
    // cursorRect() is relative to the viewport, but the toolbar is a child of this widget, so the
    // viewport's margins have to be added.
    const QPoint anchor = viewport()->mapTo(this, box.topLeft());
    QPointer<ReaderDocumentView> self(this);
    const auto run = [self](const QString &action) {
        if (!self) return;
        // Built again when an action is chosen, so it acts on the selection of that moment and
        // does nothing if that has gone.
        const std::optional<ReaderSelectionAction> current = self->_selectionCommand(action);
        if (current && self->_config.onSelectionAction) self->_config.onSelectionAction(*current);
    };
    const auto copy = [self] {
        if (self) self->_copySelection();
    };
    _toolbar = new ReaderSelectionToolbar(
        this, anchor, readerSelectionToolbarActions(run, copy, _config.isAuthoring, _config.supportsCommentPanel));
    _toolbar->show();
}

void ReaderDocumentView::hideSelectionMenus() {
    if (_toolbar) _toolbar->close();
    if (_standardMenu) _standardMenu->close();
}

void ReaderDocumentView::_copySelection() {
    if (_selection) readerCopyLineSelection(lineText(_selection->line), _selection, _config.copyText);
}

void ReaderDocumentView::_openMenu(QPoint at) {
    // Books that can be neither annotated nor commented on offer no menu.
    if (!selectionMenusOffered()) return;
    // A selection tied to the source has the toolbar; otherwise the standard menu opens.
    if (_selectionCommand(QString())) {
        _showToolbar();
        return;
    }
    hideSelectionMenus();
    _standardMenu = readerStandardSelectionMenu(this, _selection && _selection->start != _selection->end,
                                                [this] { _copySelection(); });
    _standardMenu->popup(viewport()->mapToGlobal(at));
}

void ReaderDocumentView::openMenuFromKeyboard() { _openMenu(cursorRect().topLeft()); }

void ReaderDocumentView::keyPressEvent(QKeyEvent *event) {
    // Selection keys are tried first, because the browser would use some of the same keys for
    // scrolling or moving between links.
    if (handleSelectionKey(event)) {
        event->accept();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

void ReaderDocumentView::mousePressEvent(QMouseEvent *event) {
    // Only the left button starts over; a right click keeps the selection, so the context menu can
    // act on it.
    if (event->button() == Qt::LeftButton) {
        hideSelectionMenus();
        _selection.reset();
    }
    QTextBrowser::mousePressEvent(event);
}

void ReaderDocumentView::mouseReleaseEvent(QMouseEvent *event) {
    // The base class goes first, so the cursor already has its final selection when it is read
    // below.
    QTextBrowser::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) return;
    // A selection stays within the line it started in, as on a page.
    const std::vector<DocumentLine> &lines = _documentLines();
    for (int i = 0; i < int(lines.size()); ++i) {
        const DocumentLine &line = lines.at(size_t(i));
        const qsizetype length = line.text.size();
        // Both ends of a line count as inside it, and where two lines touch the earlier one wins.
        // Lines without matched text are passed over.
        if (length == 0 || cursor.anchor() < line.position || cursor.anchor() > line.position + length) continue;
        // For a line at 100 that is 30 long, a drag from 110 to 150 gives 10 to 30, and one from
        // 110 up to 80 gives 10 to 0.
        setLineSelection(ReaderLineSelection{i, cursor.anchor() - line.position,
                                             std::clamp<qsizetype>(cursor.position() - line.position, 0, length)});
        if (selectionMenusOffered() && _selectionCommand(QString())) _showToolbar();
        return;
    }
}

void ReaderDocumentView::contextMenuEvent(QContextMenuEvent *event) {
    // The reader's menus, never the text field's own.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openMenuFromKeyboard();
        return;
    }
    _openMenu(event->pos());
}

void ReaderDocumentView::resizeEvent(QResizeEvent *event) {
    QTextBrowser::resizeEvent(event);
    // Only a new width wraps the lines differently; a change of height keeps the lines and the
    // selection.
    if (event->oldSize().width() != event->size().width()) {
        _applyMargins();
        _dropLines();
    }
}

void ReaderDocumentView::_applyMargins() {
    if (!_configured) return;
    // A header font of 12 reserves 29.6 pixels; with a top margin of 10, raised to 12, the total
    // of 41.6 rounds to 42.
    const double headerBand = _style.showHeader ? _style.headerFontSize * 1.8 + 8 : 0;
    const double footerBand = _style.showFooter ? _style.footerFontSize * 1.8 + 8 : 0;
    // The column keeps to the reading measure on a wide window.
    const ReaderReadingColumn column = readerReadingColumn(_style, width());
    const int left = int(std::lround(column.left));
    // The right margin takes what the column leaves, and never goes negative when rounding or a
    // narrow window leaves nothing.
    const int right = std::max(0, width() - left - int(std::lround(column.width)));
    const QMargins margins(left, int(std::lround(std::max(12.0, _style.marginTop) + headerBand)),
                           right,
                           int(std::lround(std::max(12.0, _style.marginBottom) + footerBand)));
    // Setting viewport margins resizes the viewport, which can lead back here through
    // resizeEvent(); finding them equal ends the round. It also spares the selection when nothing
    // moved.
    if (margins != viewportMargins()) {
        setViewportMargins(margins);
        _dropLines();
    }
}

} // namespace inkvale
