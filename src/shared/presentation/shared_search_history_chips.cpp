/*
 * Builds a heading and a wrapping row of chips once, in the constructor, from the entries it is
 * given. Taps go out through the two callbacks with the entry's text, and the widget itself
 * changes nothing: after a removal the chip stays until the owner replaces the widget. The entries
 * are not kept in a member and there is no setter, so a changed history needs a new instance.
 */
#include "shared/presentation/shared_search_history_chips.h"

#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

SharedSearchHistoryChips::SharedSearchHistoryChips(const QString &title, const QStringList &entries,
                                                   const QString &objectNamePrefix,
                                                   std::function<void(const QString &)> onTap,
                                                   std::function<void(const QString &)> onRemove, QWidget *parent)
    : QWidget(parent) {
    setObjectName(objectNamePrefix);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    auto *heading = new QLabel(this);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty("appText", QStringLiteral("titleSmall"));
    heading->setText(title);
    column->addWidget(heading);
    auto *chips = new QWidget(this);
    auto *wrap = new SharedWrapLayout(8, 8, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const QString &entry : entries) {
        auto *chip = new QWidget(chips);
        chip->setObjectName(objectNamePrefix + QStringLiteral("-chip"));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(0);
        auto *text = new QPushButton(chip);
        // A button's text would take "&" for a shortcut mark.
        text->setText(QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Readers of the name and of the property get the entry unescaped: for "R&D" the button's
        // text is "R&&D", while both of these hold "R&D".
        text->setAccessibleName(entry);
        text->setProperty("historyEntry", entry);
        // The callback and the entry are captured by value, as the constructor's references may be
        // gone when the click comes. An empty callback makes the click do nothing.
        connect(text, &QPushButton::clicked, this, [onTap, entry] {
            if (onTap) onTap(entry);
        });
        chipRow->addWidget(text);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(objectNamePrefix + QStringLiteral("-remove"));
        remove->setAutoRaise(true);
        // One label serves as tool tip and accessible name. Only the tool tip goes through the
        // plain-text helper, because tool tips can render markup.
        const QString removeLabel = appText(QStringLiteral("librarySearchRemoveEntry"), {{QStringLiteral("entry"), entry}});
        remove->setToolTip(sharedPlainToolTip(removeLabel));
        remove->setAccessibleName(removeLabel);
        sharedBindLineIcon(remove, QStringLiteral("close"), [remove] { return SharedSchemeColors::of(remove).onSurfaceVariant; }, 16);
        connect(remove, &QToolButton::clicked, this, [onRemove, entry] {
            if (onRemove) onRemove(entry);
        });
        chipRow->addWidget(remove);
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
}

} // namespace inkvale
