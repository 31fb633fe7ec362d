/*
 * Shows a fixed notice in place of a work's cover page, with an app bar title and one centred,
 * wrapping text. The constructor builds the widgets without wording, and the retranslation
 * callback holds all the text.
 */
#include "features/cover/presentation/collection/cover_missing_work_page.h"

#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

CoverMissingWorkPage::CoverMissingWorkPage(std::function<QString()> title, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cover-missing-work-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(scaffold);
    auto *message = new QLabel;
    message->setObjectName(QStringLiteral("cover-missing-work-text"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setContentsMargins(0, 48, 0, 48);
    scaffold->setContent(message);
    // The title comes in as a function so that each run of this callback asks for it again in the
    // current language. An empty function gives an empty title.
    connectRetranslate(this, [scaffold, message, title] {
        scaffold->setTitle(title ? title() : QString());
        const QString text = appText(QStringLiteral("workNotFound"));
        // A catalogue without the text shows its key; this page says it in plain words then.
        message->setText(text.isEmpty() || text == QLatin1String("workNotFound") ? QStringLiteral("Work not found") : text);
    });
}

} // namespace inkvale
