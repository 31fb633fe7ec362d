/*
 * Builds a scrolling page of sample widgets from the theme in force and builds it afresh whenever
 * ThemeService reports a change. Panel and drawer widgets get their colours as arguments, while
 * labels, buttons and cards carry the properties "appText", "appButton" and "appCard". A preset
 * button does not change the theme here: it passes an appearance to the handler, and the page
 * follows once the service emits its signal. _content holds the current build so that the next one
 * can replace it.
 */
#include "shared/presentation/shared_kit_sample_page.h"

#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_panels.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

SharedKitSamplePage::SharedKitSamplePage(AppearanceHandler onAppearanceChosen, QWidget *parent)
    : QWidget(parent), _onAppearanceChosen(std::move(onAppearanceChosen)) {
    setObjectName(QStringLiteral("sharedKitSamplePage"));
    // The outer layout has to exist before the first _rebuild(), which reaches it through
    // layout(). It outlives the rebuilds; just the scroll area inside it is swapped.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(ThemeService::instance(), &ThemeService::changed, this, &SharedKitSamplePage::_rebuild);
    _rebuild();
}

// Paints the glyph in black, bold, 26 pixels high, centred on a transparent 36 by 36 pixmap. The
// theme's colours play no part in it.
QIcon SharedKitSamplePage::glyphIcon(const QString &glyph) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    // Painting has to end before the pixmap is handed on, since the painter still holds it as its
    // device.
    painter.end();
    return QIcon(pixmap);
}

void SharedKitSamplePage::_rebuild() {
    // Null on the first build. Later, this can run inside the clicked signal of a preset button
    // that belongs to the old content, if the handler changes the theme at once; deleteLater()
    // keeps that button alive until control is back in the event loop.
    if (_content) {
        layout()->removeWidget(_content);
        _content->deleteLater();
    }
    const AppTheme &theme = ThemeService::instance()->theme();
    const SharedPanelColors panel = SharedPanelColors::fromTheme(theme);
    // The drawer samples borrow three of the panel colours, so both families match within one
    // build.
    const SharedDrawerColors drawer{panel.text, panel.mutedText, panel.accent};

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sharedKitSampleScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, so wrapped text reflows and no horizontal bar is
    // needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The child selectors reach the body through the viewport and stop there, so the cards inside
    // it keep their own backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(18);

    auto *headline = new QLabel(appText(QStringLiteral("appTitleDual")), body);
    headline->setObjectName(QStringLiteral("sampleHeadline"));
    headline->setProperty("appText", QStringLiteral("headlineMedium"));
    column->addWidget(headline);
    auto *caption = new QLabel(appText(AppThemePresets::byId(theme.presetId).labelKey), body);
    caption->setProperty("appText", QStringLiteral("bodySmall"));
    column->addWidget(caption);

    auto *presets = new QGridLayout;
    presets->setSpacing(8);
    int index = 0;
    for (const AppThemePreset &preset : AppThemePresets::all()) {
        auto *button = new QPushButton(appText(preset.labelKey), body);
        button->setObjectName(QStringLiteral("preset-") + preset.id);
        // The preset in force is the filled one. Because a theme change builds new buttons, the
        // mark moves without restyling existing ones.
        button->setProperty("appButton", preset.id == theme.presetId ? QStringLiteral("filled") : QStringLiteral("outlined"));
        // The lambda runs long after the loop, so it captures its own copy of the id and not the
        // loop's reference.
        const QString id = preset.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            // The handler is empty by default, and then a click does nothing.
            if (_onAppearanceChosen) {
                _onAppearanceChosen(ThemeService::instance()->appearance().copyWith({.presetId = id}));
            }
        });
        // Fills four columns row by row: index 5 lands in row 1, column 1.
        presets->addWidget(button, index / 4, index % 4);
        ++index;
    }
    column->addLayout(presets);

    auto *grid = new QGridLayout;
    grid->setAlignment(Qt::AlignTop);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(18);

    auto *card = new QFrame(body);
    card->setObjectName(QStringLiteral("sampleCard"));
    card->setProperty("appCard", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 18, 20, 20);
    auto *cardTitle = new QLabel(QStringLiteral("第一章 · Chapter one"), card);
    cardTitle->setProperty("appText", QStringLiteral("titleLarge"));
    cardLayout->addWidget(cardTitle);
    auto *cardBody = new QLabel(QStringLiteral("夜色漫过河岸，灯火在水里碎成星子。\nThe night crept over the bank; the lamps broke into stars on the water."), card);
    cardBody->setWordWrap(true);
    cardBody->setProperty("appText", QStringLiteral("bodyMedium"));
    cardLayout->addWidget(cardBody);
    auto *field = new QLineEdit(card);
    field->setPlaceholderText(QStringLiteral("Title"));
    cardLayout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *filled = new QPushButton(QStringLiteral("Save"), card);
    filled->setObjectName(QStringLiteral("sampleFilledButton"));
    filled->setProperty("appButton", QStringLiteral("filled"));
    auto *outlined = new QPushButton(QStringLiteral("Cancel"), card);
    outlined->setProperty("appButton", QStringLiteral("outlined"));
    buttons->addWidget(filled);
    buttons->addWidget(outlined);
    buttons->addStretch();
    cardLayout->addLayout(buttons);
    grid->addWidget(card, 0, 0);

    auto *panelCard = new SharedPanelCard(QStringLiteral("Autosave"), QStringLiteral("Every 800 ms after you stop typing"),
                                          glyphIcon(QStringLiteral("✎")), nullptr,
                                          new SharedPanelQuickStepper(QStringLiteral("Font size"), QStringLiteral("24 px"),
                                                                      {}, {}, panel, glyphIcon(QStringLiteral("−")),
                                                                      glyphIcon(QStringLiteral("+"))),
                                          body);
    grid->addWidget(panelCard, 0, 1);

    auto *picker = new SharedPanelCompactSegmentPicker(
        glyphIcon(QStringLiteral("≡")), panel, {1.4, 1.6, 1.8}, 1.6,
        {glyphIcon(QStringLiteral("S")), glyphIcon(QStringLiteral("M")), glyphIcon(QStringLiteral("L"))}, {});
    auto *section = new SharedPanelSectionCard(panel, QStringLiteral("Typesetting"),
                                               new SharedPanelSliderCard(panel, picker), nullptr, true, body);
    grid->addWidget(section, 1, 0);

    // Has no parent yet; it goes to the drawer scaffold as the page of the first tab.
    auto *bookmarks = new QWidget;
    auto *bookmarkList = new QVBoxLayout(bookmarks);
    bookmarkList->setContentsMargins(0, 0, 0, 0);
    bookmarkList->addWidget(new SharedDrawerRecordTile(
        drawer, {.title = QStringLiteral("“灯火在水里碎成星子”"), .meta = QStringLiteral("第一章"),
                 .body = QStringLiteral("Keep this image for the ending."),
                 .leading = new SharedDrawerIconBadge(drawer, glyphIcon(QStringLiteral("★")), true),
                 .selected = true}));
    // The second tile leaves out the body and the selected flag, so these fall back to their
    // defaults, beside a first tile that sets both.
    bookmarkList->addWidget(new SharedDrawerRecordTile(
        drawer, {.title = QStringLiteral("The ferryman never looks back"), .meta = QStringLiteral("Chapter 3"),
                 .leading = new SharedDrawerTextBadge(QStringLiteral("2"), drawer.accent)}));
    auto *drawerScaffold = new SharedDrawerTabScaffold(
        0, drawer,
        {{QStringLiteral("Bookmarks"), bookmarks},
         {QStringLiteral("Notes"), new SharedDrawerEmpty(drawer, QStringLiteral("No notes yet."))}});
    drawerScaffold->setObjectName(QStringLiteral("sampleDrawer"));
    drawerScaffold->setMinimumHeight(220);
    auto *drawerBox = new SharedPanelSectionCard(panel, QString(), drawerScaffold, nullptr, false, body);
    grid->addWidget(drawerBox, 1, 1);
    // Equal stretch lets the two columns share spare width evenly, whatever their contents ask
    // for.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Takes up spare height when the window is taller than the samples, which keeps them at the
    // top.
    column->addStretch();

    scroll->setWidget(body);
    // Remembered as the scroll area and not the body: deleting it takes the body and every sample
    // in it along.
    _content = scroll;
    layout()->addWidget(scroll);
}

} // namespace inkvale
