#pragma once

#include "features/reader/application/reader_device_services.h"
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/domain/reader_style_state.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_page_widget.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppClock;

enum class ReaderTapPageCommand { previous, next };

using ReaderPageChangedHandler = std::function<void(int pageIndex, int pageCount, qint64 anchorSourceOffset)>;
// Reads a local picture of the book's work (authoring books only); none when it may not be
// read or does not exist.
using ReaderLocalImageReader = std::function<QCoro::Task<std::optional<QByteArray>>(QString path)>;

// What the reader page hands its content view on every rebuild.
struct ReaderContentViewConfig {
    ReaderBookSnapshot book;
    // Content loaded.
    ReaderChapterSnapshot chapter;
    QString displayTitle;
    QStringList paragraphs;
    std::optional<QList<ReaderDocumentBlock>> documentBlocks;
    QHash<int, QList<ReaderAnnotationSnapshot>> annotationsByParagraph;
    qint64 annotationSignature = 0;
    bool isAuthoring = false;
    bool supportsCommentPanel = false;
    // Another user's text (a manuscript under review): every picture stays its alt-text box,
    // and nothing is read from disk, the bundle or the network.
    bool loadsNoResources = false;
    std::optional<ReaderTextLocator> searchHighlightLocator;
    ReaderColors colors;
    // The controller's state object: a new object for every style change, which is what
    // makes a fresh view.
    std::shared_ptr<const ReaderStyleState> style;
    std::optional<ReaderBatterySnapshot> batterySnapshot;
    std::optional<qint64> initialSourceOffset;
    int chapterNavigationSerial = 0;
    bool hasPreviousChapter = false;
    bool hasNextChapter = false;
    ReaderTapPageCommand tapPageCommand = ReaderTapPageCommand::next;
    int tapPageSerial = 0;
    int pageJumpTarget = 0;
    int pageJumpSerial = 0;

    ReaderPageChangedHandler onPageChanged;
    std::function<void()> onPastStart;
    std::function<void()> onPastEnd;
    ReaderSelectionHandler onSelectionAction;
    ReaderAnnotationTapHandler onAnnotationTap;
    std::function<void(const QString &)> onOpenLink;
    ReaderLocalImageReader readLocalImage;
    std::function<void(const QString &)> copyText;
    // Animations, the footer's time and the first report run on it; the system clock when
    // not given.
    std::shared_ptr<AppClock> clock;
};

} // namespace inkvale
