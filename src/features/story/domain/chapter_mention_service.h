#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace inkvale {

class EditorDocument;

// Counts keyed by text, keys kept in the order they first occurred.
class OrderedTextCounts {
public:
    void add(const QString &key);
    void clear();

    const QStringList &keys() const { return _keys; }
    int count(const QString &key) const { return _counts.value(key); }
    bool contains(const QString &key) const { return _counts.contains(key); }
    qsizetype size() const { return _keys.size(); }
    bool isEmpty() const { return _keys.isEmpty(); }

private:
    QStringList _keys;
    QHash<QString, int> _counts;
};

// Counts the "@name" character mentions and "#tag" tags of one chapter's editor document;
// the chapter editor offers the names and tags found so far in its typing menu.
class ChapterMentionService {
public:
    explicit ChapterMentionService(QSet<QString> existingCharacterNames = {});

    // Empties both counts and scans every block of the document, parents before children.
    void scanDocument(const EditorDocument &document);
    // Counts the mentions and tags of one text into the current counts.
    void scanText(const QString &text);
    void replaceExistingCharacterNames(const QSet<QString> &names);
    // Whether the text mentions the name as "@name" (what the character menu inserts): the
    // mention ends at the end of the text or at anything but a letter or digit, so "@Ann"
    // does not stand for "@Anna". A blank name is mentioned nowhere.
    static bool mentionsCharacter(const QString &text, const QString &name);
    // How often a character is named in a text, with or without "@": its name and its
    // non-empty aliases (trimmed), the longest where two start together, none counted twice
    // over. A name that begins or ends with a letter or digit of a spaced script is no
    // mention inside a longer word ("Ann" in "Annual"); a Chinese name needs no such edge.
    static qint64 countNamed(const QString &text, const QString &name, const QStringList &aliases);

    const QSet<QString> &existingCharacterNames() const { return _existingCharacterNames; }
    const OrderedTextCounts &characterMentionCounts() const { return _characterMentionCounts; }
    const OrderedTextCounts &tagCounts() const { return _tagCounts; }

private:
    QSet<QString> _existingCharacterNames;
    OrderedTextCounts _characterMentionCounts;
    OrderedTextCounts _tagCounts;
};

} // namespace inkvale
