/*
 * Invents a catalogue of anime titles that depends only on a given local date, and answers lookups
 * by id, slug and staff id. DemoTitle's methods work out air instants, aired counts and start and
 * end dates from a title's first airing date, step in days and air time. CatalogueBuilder makes
 * titles in seeded groups and passes each one through naming, status, figures, looks and texts in
 * a fixed order. Used names, used slugs, sequel bases, the last nouns, people ids and the link
 * counter are shared across all groups. DemoCatalogue runs the builder once, keeps its titles and
 * staff, and indexes their list positions by id and slug.
 */
#include "demo_catalogue.h"
#include "demo_people.h"
#include "demo_random.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

// Maps months 1–3, 4–6, 7–9 and 10–12 to indexes 0 to 3; for example, May gives (5 - 1) / 3 = 1,
// which is SPRING.
QString seasonOf(QDate date)
{
    static const QStringList names = {QStringLiteral("WINTER"), QStringLiteral("SPRING"), QStringLiteral("SUMMER"),
                                      QStringLiteral("FALL")};
    return names.at((date.month() - 1) / 3);
}

// Adds (n - 1) * stepDays days to the first airing and pairs the date with airTime in local time.
// With weekly steps, episode 3 airs 14 days after episode 1 at the same clock time, so across a
// daylight-saving change the gap is not a multiple of 86400 seconds.
qint64 DemoTitle::airingAt(int n) const
{
    return QDateTime(firstAiring.addDays(qint64(n - 1) * stepDays), airTime).toSecsSinceEpoch();
}

// Returns 0 when there is no valid first airing or episode 1 is still in the future. For example,
// 20 days after episode 1 of a weekly title, the estimate is 20 / 7 + 1 = 3, which the loops then
// check against real air instants.
int DemoTitle::airedCount(qint64 now) const
{
    if (!firstAiring.isValid() || airingAt(1) > now)
        return 0;
    // An estimate from whole steps, then corrected for daylight-saving shifts.
    int n = int((now - airingAt(1)) / (qint64(stepDays) * 86400)) + 1;
    // Steps back while episode n has not aired yet; it never goes below 1, because episode 1 is
    // known to have aired.
    while (n > 1 && airingAt(n) > now)
        --n;
    // Steps forward while the next episode has already aired, and stops at lastEpisode when one is
    // set.
    while (airingAt(n + 1) <= now && (!lastEpisode || n < *lastEpisode))
        ++n;
    // The estimate can pass lastEpisode for a title that finished long ago, so the result is
    // capped here.
    return lastEpisode ? qMin(n, *lastEpisode) : n;
}

int DemoTitle::startDateInt() const
{
    // Packs the date as yyyymmdd; for example, the eighth of April of year Y gives Y * 10000 +
    // 408.
    return firstAiring.year() * 10000 + firstAiring.month() * 100 + firstAiring.day();
}

// Gives a date only for FINISHED or CANCELLED titles with a last episode. For 12 weekly episodes
// the end is 11 * 7 = 77 days after the first airing.
std::optional<QDate> DemoTitle::endDate() const
{
    if (!lastEpisode || (status != QLatin1String("FINISHED") && status != QLatin1String("CANCELLED")))
        return std::nullopt;
    return firstAiring.addDays(qint64(*lastEpisode - 1) * stepDays);
}

namespace {
// One broadcast format with its share of the random roll, the episode counts to pick from, and the
// range its duration is drawn from.
struct FormatPlan {
    QString format;
    int weight;
    QList<int> episodes;
    int shortest;
    int longest;
};

const QList<FormatPlan> &formatPlans()
{
    // The weights add up to 100, which matches the 0–99 roll in pickPlan.
    static const QList<FormatPlan> plans = {
        {QStringLiteral("TV"), 60, {12, 12, 13, 24, 25, 11}, 23, 24},
        {QStringLiteral("TV_SHORT"), 8, {12, 13, 24}, 3, 8},
        {QStringLiteral("MOVIE"), 10, {1}, 85, 130},
        {QStringLiteral("OVA"), 7, {1, 2, 3, 6}, 25, 30},
        {QStringLiteral("ONA"), 8, {10, 12, 15}, 12, 24},
        {QStringLiteral("SPECIAL"), 4, {1, 2, 3}, 15, 24},
        {QStringLiteral("MUSIC"), 3, {1}, 3, 5},
    };
    return plans;
}

// Walks the cumulative weights; for example, a roll of 65 is not below 60, drops to 5, and is
// below 8, so it picks TV_SHORT. When no plan is chosen, TV is returned.
const FormatPlan &pickPlan(DemoRandom &rng)
{
    int roll = rng.range(0, 99);
    for (const FormatPlan &plan : formatPlans()) {
        if (roll < plan.weight)
            return plan;
        roll -= plan.weight;
    }
    return formatPlans().first();
}

// A format that is not in the table falls back to the TV plan and its duration range.
const FormatPlan &planFor(const QString &format)
{
    for (const FormatPlan &plan : formatPlans()) {
        if (plan.format == format)
            return plan;
    }
    return formatPlans().first();
}

// Lowercases, turns every run of characters outside a-z and 0-9 into one hyphen, then trims
// hyphens from both ends; "Mori Shoujo 2nd Season" becomes "mori-shoujo-2nd-season".
QString slugOf(const QString &romaji)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString slug = romaji.toLower().replace(other, QStringLiteral("-"));
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    return slug;
}

// The member pointer selects which writing of both words fills {A} and {B}, so one pattern can
// give the romaji, native and English names.
QString fill(QString pattern, const DemoWord &a, const DemoWord &b, QString DemoWord::*writing)
{
    return pattern.replace(QStringLiteral("{A}"), a.*writing).replace(QStringLiteral("{B}"), b.*writing);
}

/// Makes the titles group by group; each group has its own seed and id range, so the
/// titles of past seasons stay the same from day to day.
class CatalogueBuilder
{
public:
    // m_dayStart is local midnight of today in Unix seconds; setStatus compares air instants
    // against it.
    explicit CatalogueBuilder(QDate today)
        : m_today(today), m_dayStart(QDateTime(today, QTime(0, 0)).toSecsSinceEpoch()), m_staff(makeDemoStaff())
    {
    }

    // The group order decides which names, slugs, sequel bases, people ids and link ids each title
    // sees, because all of these are shared. Id ranges start at 1000 plus 200 per past season,
    // then 20000, 25000, 26000, 27000, and the fixed 29000s.
    QList<DemoTitle> build()
    {
        addPastSeasons();
        addCurrentSeason();
        addGroup(0x10A6, 25000, 6, [this](DemoRandom &rng, int) { return longRunner(rng); });
        addGroup(0xDA11, 26000, 3, [this](DemoRandom &rng, int) { return dailyShort(rng); });
        addGroup(0x5005, 27000, 6, [this](DemoRandom &rng, int i) { return upcoming(rng, i); });
        addSeasonFamily();
        return m_titles;
    }
    [[nodiscard]] const QList<DemoStaff> &staff() const { return m_staff; }

private:
    // An empty episodes value means the title keeps airing with no last episode; dailyShort sets
    // stepDays to 1.
    struct Plan {
        QString format;
        QDate firstAiring;
        std::optional<int> episodes;
        int stepDays = 7;
    };

    // One generator serves the whole group, so every draw for one title shifts the draws for the
    // next. Ids start 1 to 9 above firstId and grow by 3 to 40; for example, 36 titles from 20000
    // end no higher than 21409.
    template<typename MakePlan>
    void addGroup(std::uint64_t seed, int firstId, int count, MakePlan makePlan)
    {
        DemoRandom rng(seed);
        int id = firstId + rng.range(1, 9);
        for (int i = 0; i < count; ++i) {
            addTitle(rng, id, makePlan(rng, i));
            id += rng.range(3, 40);
        }
    }

    void addPastSeasons()
    {
        // Finds the first day of the current quarter; a May date gives month (4 / 3) * 3 + 1 = 4.
        const QDate currentStart(m_today.year(), (m_today.month() - 1) / 3 * 3 + 1, 1);
        int index = 0;
        for (QDate start(2018, 1, 1); start < currentStart; start = start.addMonths(3), ++index) {
            // A separate generator per season picks 3 or 4 titles, and the titles themselves use
            // their own seed, so the count draw does not shift their draws.
            DemoRandom seasonRng(0x5EA5000ull + std::uint64_t(index));
            const int count = seasonRng.chance(35) ? 4 : 3;
            addGroup(0x5EA5100ull + std::uint64_t(index), 1000 + index * 200, count, [start](DemoRandom &rng, int) {
                const FormatPlan &plan = pickPlan(rng);
                return Plan{plan.format, start.addDays(rng.range(0, 40)), rng.pick(plan.episodes)};
            });
        }
    }

    void addCurrentSeason()
    {
        // The seed is the year times 10 plus the quarter index, so it changes only when the
        // quarter changes. Titles first aired 0 to 76 days ago, and a picked 0 becomes an
        // open-ended run.
        const std::uint64_t seed = std::uint64_t(m_today.year()) * 10 + std::uint64_t(m_today.month() - 1) / 3;
        addGroup(seed, 20000, 36, [this](DemoRandom &rng, int) {
            const int episodes = rng.pick(QList<int>{12, 12, 13, 24, 0});
            return Plan{rng.chance(85) ? QStringLiteral("TV") : QStringLiteral("ONA"), m_today.addDays(-rng.range(0, 76)),
                        episodes ? std::optional<int>(episodes) : std::nullopt};
        });
    }

    /// A title with a second season and a film of the same name, tied by their relations: what a
    /// library of real releases needs to tell seasons and formats apart.
    void addSeasonFamily()
    {
        struct Member {
            int id;
            QString format;
            QDate first;
            int episodes;
            QString english;
            QString romajiSuffix;
            QString nativeSuffix;
            QList<std::pair<QString, int>> relations;
        };
        const QList<Member> members = {
            {29002, QStringLiteral("TV"), QDate(2022, 4, 8), 12, QStringLiteral("Forest Girl"), {}, {},
             {{QStringLiteral("SEQUEL"), 29005}, {QStringLiteral("SIDE_STORY"), 29009}}},
            {29005, QStringLiteral("TV"), QDate(2023, 7, 7), 12, QStringLiteral("Forest Girl Season 2"),
             QStringLiteral(" 2nd Season"), QStringLiteral(" 第2期"),
             {{QStringLiteral("PREQUEL"), 29002}, {QStringLiteral("SEQUEL"), 29009}}},
            {29009, QStringLiteral("MOVIE"), QDate(2024, 5, 17), 1, QStringLiteral("Forest Girl: The Moon Garden"), {}, {},
             {{QStringLiteral("PREQUEL"), 29005}, {QStringLiteral("PARENT"), 29002}}},
        };
        // A fixed seed fixes the air time, figures, looks and characters of the three members;
        // names, slug, status, episode counts and relations are then overwritten.
        DemoRandom rng(0x303F);
        for (const Member &member : members) {
            addTitle(rng, member.id, Plan{member.format, member.first, member.episodes});
            DemoTitle &t = m_titles.last();
            t.romaji = QStringLiteral("Mori Shoujo") + member.romajiSuffix;
            t.native = QStringLiteral("森少女") + member.nativeSuffix;
            t.english = member.english;
            // The movie shares the first member's romaji, so without the suffix it would get the
            // same slug.
            t.slug = slugOf(t.romaji) + (member.format == QLatin1String("MOVIE") ? QStringLiteral("-movie") : QString());
            t.status = QStringLiteral("FINISHED");
            t.episodes = member.episodes;
            t.lastEpisode = member.episodes;
            t.isAdult = false;
            t.relations = member.relations;
        }
    }

    // Started 700 to 1100 days ago with no planned end.
    Plan longRunner(DemoRandom &rng) { return {QStringLiteral("TV"), m_today.addDays(-rng.range(700, 1100)), std::nullopt}; }
    Plan dailyShort(DemoRandom &rng)
    {
        // A step of 1 makes it air daily.
        return {QStringLiteral("TV_SHORT"), m_today.addDays(-rng.range(10, 40)), std::nullopt, 1};
    }
    Plan upcoming(DemoRandom &rng, int index)
    {
        // The first two premiere inside the three-day airing window.
        const int days = index < 2 ? index + 1 : rng.range(3, 80);
        return {rng.chance(80) ? QStringLiteral("TV") : QStringLiteral("ONA"), m_today.addDays(days),
                rng.pick(QList<int>{12, 13, 24})};
    }

    // The order of steps matters: setStatus needs the air fields and episode counts, setFigures
    // reads the status, and setTexts needs the slug and the nouns set by nameTitle. The title is
    // appended last, so m_titles.size() during naming is its future index.
    void addTitle(DemoRandom &rng, int id, const Plan &plan)
    {
        DemoTitle t;
        t.id = id;
        t.format = plan.format;
        t.episodes = plan.episodes;
        t.lastEpisode = plan.episodes;
        t.firstAiring = plan.firstAiring;
        t.stepDays = plan.stepDays;
        t.airTime = rng.pick(QList<QTime>{QTime(0, 5), QTime(0, 30), QTime(1, 5), QTime(9, 30), QTime(12, 0), QTime(17, 0),
                                           QTime(18, 25), QTime(20, 0), QTime(21, 30), QTime(22, 0), QTime(23, 30),
                                           QTime(23, 55)});
        t.season = seasonOf(t.firstAiring);
        t.seasonYear = t.firstAiring.year();
        const FormatPlan &formatPlan = planFor(plan.format);
        t.duration = rng.range(formatPlan.shortest, formatPlan.longest);
        nameTitle(rng, t);
        setStatus(rng, t);
        setFigures(rng, t);
        setLooks(rng, t);
        setTexts(rng, t);
        m_titles.append(t);
    }

    void nameTitle(DemoRandom &rng, DemoTitle &t)
    {
        // A sequel consumes one earlier TV title, chosen at random from m_sequelBases, so each
        // base gets at most one sequel. Sequels are never added as bases themselves.
        if (t.format == QLatin1String("TV") && !m_sequelBases.isEmpty() && rng.chance(10)) {
            const DemoTitle base = m_titles.at(m_sequelBases.takeAt(rng.range(0, int(m_sequelBases.size()) - 1)));
            t.romaji = base.romaji + QStringLiteral(" 2nd Season");
            t.native = base.native + QStringLiteral(" 第2期");
            t.english = base.english.isEmpty() ? QString() : base.english + QStringLiteral(" Season 2");
        } else {
            do {
                const DemoTitlePattern &pattern = rng.pick(DemoWords::titlePatterns());
                const DemoWord &a = rng.pick(DemoWords::nouns());
                const DemoWord &b = rng.pick(DemoWords::nouns());
                if (&a == &b)
                    continue;
                t.romaji = fill(pattern.romaji, a, b, &DemoWord::romaji);
                t.native = fill(pattern.native, a, b, &DemoWord::native);
                t.english = pattern.english.isEmpty() || rng.chance(12) ? QString()
                                                                         : fill(pattern.english, a, b, &DemoWord::english);
                m_nouns = {a.english.toLower(), b.english.toLower()};
            } while (m_usedNames.contains(t.romaji));
            if (t.format == QLatin1String("TV"))
                m_sequelBases.append(m_titles.size());
        }
        m_usedNames.insert(t.romaji);
        t.slug = slugOf(t.romaji);
        // On a clash, "-" plus the id is appended, for example "hoshi-no-uta-1234", and the check
        // repeats.
        while (m_usedSlugs.contains(t.slug))
            t.slug += QStringLiteral("-") + QString::number(t.id);
        m_usedSlugs.insert(t.slug);
    }

    void setStatus(DemoRandom &rng, DemoTitle &t)
    {
        const bool longPast = t.firstAiring.addDays(400) < m_today;
        // A first episode at or after today's midnight, even one later today, counts as not yet
        // released.
        if (t.airingAt(1) >= m_dayStart) {
            t.status = QStringLiteral("NOT_YET_RELEASED");
        } else if (longPast && t.episodes.value_or(0) >= 12 && rng.chance(4)) {
            t.status = QStringLiteral("HIATUS");
            // Keeps the planned count but stops earlier; with 12 planned episodes, the last
            // episode lies between 3 and 10.
            t.lastEpisode = rng.range(3, *t.episodes - 2);
        } else if (longPast && t.episodes.value_or(0) >= 12 && rng.chance(5)) {
            t.status = QStringLiteral("CANCELLED");
            t.lastEpisode = rng.range(2, 5);
            t.episodes = t.lastEpisode;
        } else if (t.lastEpisode && t.airingAt(*t.lastEpisode) < m_dayStart) {
            t.status = QStringLiteral("FINISHED");
        } else {
            t.status = QStringLiteral("RELEASING");
        }
    }

    void setFigures(DemoRandom &rng, DemoTitle &t)
    {
        const bool upcoming = t.status == QLatin1String("NOT_YET_RELEASED");
        t.idMal = rng.chance(70) ? std::optional<int>(rng.range(30000, 59999)) : std::nullopt;
        t.averageScore = upcoming || rng.chance(8) ? std::nullopt : std::optional<int>(rng.range(45, 92));
        t.popularity = upcoming ? rng.range(500, 30000) : rng.range(1000, 400000);
        // For example, a popularity of 120000 divided by 40 gives 3000 favourites.
        t.favourites = upcoming ? 0 : t.popularity / rng.range(20, 60);
        t.trending = t.status == QLatin1String("RELEASING") || upcoming ? rng.range(40, 900) : rng.range(0, 40);
        t.updatedAt = QDateTime(m_today.addDays(-rng.range(0, 400)), QTime(rng.range(0, 23), rng.range(0, 59)))
                          .toSecsSinceEpoch();
        const int roll = rng.range(0, 99);
        // Rolls 0–84 give JP, 85–92 give CN, and the rest give KR.
        t.country = roll < 85 ? QStringLiteral("JP") : roll < 93 ? QStringLiteral("CN") : QStringLiteral("KR");
        t.source = rng.pick(QStringList{QStringLiteral("ORIGINAL"), QStringLiteral("MANGA"), QStringLiteral("MANGA"),
                                        QStringLiteral("LIGHT_NOVEL"), QStringLiteral("VISUAL_NOVEL"),
                                        QStringLiteral("VIDEO_GAME"), QStringLiteral("OTHER")});
        t.isAdult = t.format != QLatin1String("MUSIC") && rng.chance(8);
        QStringList pool = DemoWords::genres();
        // Hentai is kept out of the pool so it appears only as the first genre of adult titles.
        // Each genre is taken out of the pool when picked, so none repeats, and the count excludes
        // Hentai: 1–2 other genres for adult titles, 1–4 otherwise.
        pool.removeAll(QStringLiteral("Hentai"));
        if (t.isAdult)
            t.genres.append(QStringLiteral("Hentai"));
        const int wanted = rng.range(1, t.isAdult ? 2 : 4);
        while (t.genres.size() < wanted + (t.isAdult ? 1 : 0))
            t.genres.append(pool.takeAt(rng.range(0, int(pool.size()) - 1)));
    }

    void setLooks(DemoRandom &rng, DemoTitle &t)
    {
        t.paint = QColor::fromHsv(rng.range(0, 359), rng.range(90, 210), rng.range(140, 235));
        t.hasColor = rng.chance(85);
        t.hasBanner = rng.chance(60);
        t.shape = rng.range(0, 3);
    }

    void setTexts(DemoRandom &rng, DemoTitle &t)
    {
        // MUSIC titles get no characters; the people ids and staff are shared, so characters made
        // for earlier titles shape later ones.
        const int count = t.format == QLatin1String("MUSIC") ? 0 : rng.chance(10) ? rng.range(30, 60) : rng.range(4, 14);
        t.characters = makeDemoCharacters(rng, count, m_staff, m_peopleIds);
        if (!rng.chance(10)) {
            // When a title has no characters, the description falls back to a fixed hero name. An
            // empty description means null.
            const QString hero = t.characters.isEmpty() ? QStringLiteral("Ren")
                                                        : t.characters.first().given.romaji + QLatin1Char(' ')
                                                              + t.characters.first().family.romaji;
            t.description = rng.pick(DemoWords::storyLines()).arg(hero, m_nouns.value(0), m_nouns.value(1, QStringLiteral("promise")))
                            + QStringLiteral("<br><br>(Source: Ketra demo catalogue)");
        }
        static const QList<std::pair<QString, QString>> sites = {
            {QStringLiteral("Official Site"), QStringLiteral("official")},
            {QStringLiteral("Kirara Stream"), QStringLiteral("kirara")},
            {QStringLiteral("Nami Video"), QStringLiteral("nami")},
            {QStringLiteral("Tsubame Books"), QStringLiteral("tsubame")},
        };
        // Links take the sites in table order, so when a title has any links, Official Site comes
        // first. Link ids count up from 3001 across the whole build.
        const int links = rng.chance(15) ? 0 : rng.range(1, 3);
        for (int i = 0; i < links; ++i)
            t.links.append({m_nextLinkId++, sites.at(i).first, QStringLiteral("/links/%1/%2").arg(sites.at(i).second, t.slug)});
    }

    QDate m_today;
    qint64 m_dayStart;
    QList<DemoStaff> m_staff;
    QList<DemoTitle> m_titles;
    QSet<QString> m_usedNames;
    QSet<QString> m_usedSlugs;
    // Positions in m_titles of generated TV titles that have not yet received a sequel.
    QList<qsizetype> m_sequelBases;
    // The lowercased English nouns of the last generated name, used to fill the description
    // template.
    QStringList m_nouns;
    DemoPeopleIds m_peopleIds;
    int m_nextLinkId = 3001;
};
}

DemoCatalogue::DemoCatalogue(QDate today)
    : m_today(today)
{
    CatalogueBuilder builder(today);
    m_titles = builder.build();
    m_staff = builder.staff();
    index();
}

// QHash::insert replaces existing keys, so if an id or slug repeats, the later position wins.
void DemoCatalogue::index()
{
    for (qsizetype i = 0; i < m_titles.size(); ++i) {
        m_byId.insert(m_titles.at(i).id, i);
        m_bySlug.insert(m_titles.at(i).slug, i);
    }
    for (qsizetype i = 0; i < m_staff.size(); ++i)
        m_staffById.insert(m_staff.at(i).id, i);
}

// Returns a pointer into m_titles, or nullptr for an unknown id.
const DemoTitle *DemoCatalogue::title(int id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_titles.at(*it);
}

const DemoTitle *DemoCatalogue::titleBySlug(const QString &slug) const
{
    const auto it = m_bySlug.constFind(slug);
    return it == m_bySlug.cend() ? nullptr : &m_titles.at(*it);
}

const DemoStaff *DemoCatalogue::staffMember(int id) const
{
    const auto it = m_staffById.constFind(id);
    return it == m_staffById.cend() ? nullptr : &m_staff.at(*it);
}
