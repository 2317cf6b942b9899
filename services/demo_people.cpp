/*
 * Generates the demo voice actors and per-title characters from seeded generators, so every run
 * builds the same people. makeDemoStaff uses its own fixed seed. makeDemoCharacters draws from the
 * caller's generator and advances the shared id counters in DemoPeopleIds. Its voice lists index
 * into the staff list, relying on the dub actors being that list's last entries.
 */
#include "demo_people.h"

#include <QSet>

QList<DemoStaff> makeDemoStaff()
{
    DemoRandom rng(0x5747AFF);
    QList<DemoStaff> staff;
    const auto &families = DemoWords::familyNames();
    const auto &givens = DemoWords::givenNames();
    QSet<QString> used;
    int id = 200011;
    // Redraws until 36 distinct name pairs exist; twenty family and twenty-four given names allow
    // 480 pairs, so the loop ends. Ids rise by 3–17 each time, so they stay unique and increasing.
    while (staff.size() < 36) {
        const DemoWord &family = rng.pick(families);
        const DemoWord &given = rng.pick(givens);
        if (used.contains(family.romaji + given.romaji))
            continue;
        used.insert(family.romaji + given.romaji);
        staff.append({id, family, given, QStringLiteral("Japanese")});
        id += rng.range(3, 17);
    }
    for (const DemoWord &dub : DemoWords::dubNames()) {
        // The dub word's English field becomes the family name and its romaji field the given
        // name.
        staff.append({id, {{}, dub.english, {}}, {{}, dub.romaji, {}}, QStringLiteral("English")});
        id += rng.range(3, 17);
    }
    return staff;
}

namespace {
QString roleAt(int index, int count, int mains)
{
    if (index < mains)
        return QStringLiteral("MAIN");
    // With count 8 and 2 mains, indexes 0–1 are MAIN, 2–5 SUPPORTING (below 2+3+1=6) and 6–7
    // BACKGROUND.
    return index < mains + (count - mains) / 2 + 1 ? QStringLiteral("SUPPORTING") : QStringLiteral("BACKGROUND");
}

QList<DemoVoice> voicesFor(DemoRandom &rng, const QList<DemoStaff> &staff)
{
    QList<DemoVoice> voices;
    if (rng.chance(15))
        return voices;  // some characters have no voice actor at all
    // Japanese actors are every staff member except the trailing dub actors; about 8% get a Child
    // note and about 30% also get an English voice.
    const auto japanese = staff.size() - DemoWords::dubNames().size();
    const QString notes = rng.chance(8) ? QStringLiteral("Child") : QString();
    voices.append(DemoVoice{staff.at(rng.range(0, int(japanese) - 1)).id, notes});
    if (rng.chance(30))
        voices.append(DemoVoice{staff.at(rng.range(int(japanese), int(staff.size()) - 1)).id, {}});
    return voices;
}
}

QList<DemoCharacter> makeDemoCharacters(DemoRandom &rng, int count, const QList<DemoStaff> &staff, DemoPeopleIds &ids)
{
    QList<DemoCharacter> characters;
    // One to three main roles, but never more than count.
    const int mains = qMin(count, rng.range(1, 3));
    for (int i = 0; i < count; ++i) {
        DemoCharacter c;
        c.id = ids.nextCharacter;
        c.edgeId = ids.nextEdge;
        ids.nextCharacter += rng.range(1, 9);
        ids.nextEdge += rng.range(1, 5);
        c.family = rng.pick(DemoWords::familyNames());
        c.given = rng.pick(DemoWords::givenNames());
        c.role = roleAt(i, count, mains);
        c.favourites = c.role == QLatin1String("MAIN") ? rng.range(500, 20000) : rng.range(0, 800);
        c.voices = voicesFor(rng, staff);
        characters.append(c);
    }
    return characters;
}
