#include "features/cover/presentation/cover_quick_sheets.h"

#include "features/cover/presentation/designer/cover_text_style_studio.h"
#include "l10n/localization_runtime.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Until the template grid is built, its sheet says what it will hold.
QWidget *standIn(const QString &name, const QString &titleKey) {
    auto *content = new QWidget;
    content->setObjectName(name);
    auto *column = new QVBoxLayout(content);
    auto *label = new QLabel(appText(QStringLiteral("coverWorkPropertyPlaceholder"), {{QStringLiteral("menu"), appText(titleKey)}}),
                             content);
    label->setWordWrap(true);
    label->setProperty("textRole", QStringLiteral("muted"));
    column->addWidget(label);
    column->addStretch(1);
    return content;
}

} // namespace

QWidget *buildCoverQuickTemplateContent(CoverDesignerController &, std::function<void()>) {
    QWidget *content = standIn(QStringLiteral("cover-quick-template-content"), QStringLiteral("coverWorkTemplateAction"));
    content->setMinimumHeight(560);
    return content;
}

// The same studio the text menu opens, on the title.
QWidget *buildCoverQuickTextStyleContent(CoverDesignerController &controller) { return coverTextStyleStudio(controller); }

} // namespace inkvale
