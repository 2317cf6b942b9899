#pragma once
#include <QList>
#include <QString>
#include <QStringList>

/// One word or name in the three writings the demo catalogue uses.
struct DemoWord {
    QString native;
    QString romaji;
    QString english;
};

/// A title pattern; "{A}" and "{B}" are filled with nouns in the matching writing.
struct DemoTitlePattern {
    QString native;
    QString romaji;
    QString english;  // empty: the title has no English name
};

/// The invented vocabulary of the demo catalogue.
namespace DemoWords {
[[nodiscard]] const QList<DemoWord> &nouns();
[[nodiscard]] const QList<DemoTitlePattern> &titlePatterns();
/// Family and given names: native and romaji ("english" unused).
[[nodiscard]] const QList<DemoWord> &familyNames();
[[nodiscard]] const QList<DemoWord> &givenNames();
/// Names for dub voice actors (romaji = given, english = family).
[[nodiscard]] const QList<DemoWord> &dubNames();
/// The genres the season page offers.
[[nodiscard]] const QStringList &genres();
/// Short story openings; "%1" is a character's name, "%2" and "%3" nouns in English.
[[nodiscard]] const QStringList &storyLines();
}
