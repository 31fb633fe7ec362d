#pragma once

#include "features/ai/domain/ai_context_manifest.h"
#include "features/ai/domain/context_block.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace inkvale {

// A read-only view of what goes into an AI prompt: the manifest when one is given, else the
// blocks. Alone it is a card that starts collapsed; embedded it is only the body.
class AiContextPreview : public QWidget {
    Q_OBJECT
public:
    AiContextPreview(QList<ContextBlock> blocks, std::optional<AiContextManifest> manifest, bool embedded,
                     QWidget *parent = nullptr);

    // The header line's texts; empty when embedded.
    QString titleText() const;
    QString summaryText() const;
    QToolButton *headerButton() const { return _header; }
    QWidget *body() const { return _body; }
    // Marker and text of every row in order, and the headings, as shown.
    QList<QLabel *> rowTexts() const;

    // "✓" or "○".
    static QString markerFor(bool included);
    // The first 50 UTF-16 units and "..." when longer.
    static QString cutContent(const QString &content);
    // The name of a context source in the current language, by its key; a source without a
    // name of its own keeps its label, unless that is only its key.
    static QString sourceName(const QString &key, const QString &label);
    // The header summary of blocks or a manifest, as the advanced-context card uses it too.
    static QString summaryFor(const QList<ContextBlock> &blocks, const std::optional<AiContextManifest> &manifest);

private:
    QWidget *_blockBody();
    QWidget *_manifestBody();

    QList<ContextBlock> _blocks;
    std::optional<AiContextManifest> _manifest;
    QToolButton *_header = nullptr;
    QLabel *_title = nullptr;
    QLabel *_summary = nullptr;
    QWidget *_body = nullptr;
};

} // namespace inkvale
