#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

// A read-only card of one character: avatar, name, tier and stage chips, gender, summary,
// backstory and tags. Completes when the author closes it.
QCoro::Task<> showStoryCharacterPreviewSheet(QWidget *context, StoryCharacterProfile profile, bool showHeader = true);

// The sheet's content: the card, scrolling inside at most 72 % of the screen height.
class StoryCharacterPreviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit StoryCharacterPreviewSheet(const StoryCharacterProfile &profile, QWidget *parent = nullptr);

    // The titles of the sections shown below the head row, in order ("" for the gender one).
    QStringList sectionTitles() const { return _sectionTitles; }
    // "Gender Female" and the like; empty without a gender section.
    QString genderChipText() const { return _genderChip; }

private:
    void _addSection(const QString &title, QWidget *content);

    QWidget *_card;
    QStringList _sectionTitles;
    QString _genderChip;
};

} // namespace inkvale
