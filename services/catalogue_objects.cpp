/*
 * Turns the demo catalogue into JSON objects shaped like the GraphQL types, each tagged with
 * __typename by typed(). Media and Staff objects are built once in the constructor and cached by
 * id. CharacterEdge and AiringSchedule objects are assembled on each call, taking voice actors
 * from the staff cache and the embedded media from the media cache. Fields named with a leading
 * underscore (_status, _roles) hold raw data for the schema's resolvers to reshape. The catalogue
 * is held by reference and must outlive this object.
 */
#include "catalogue_objects.h"
#include "demo_urls.h"

#include <QJsonArray>

namespace {
// Takes the object by value, so the caller's copy is untouched; an existing __typename is
// overwritten.
QJsonObject typed(const QString &type, QJsonObject object)
{
    object.insert(QStringLiteral("__typename"), type);
    return object;
}

// An empty text becomes JSON null rather than "".
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue orNull(const std::optional<int> &number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

// Without a date all three parts are null; the 0 placeholders passed to part() are never written.
QJsonObject fuzzyDate(const std::optional<QDate> &date)
{
    const auto part = [&](int value) { return date ? QJsonValue(value) : QJsonValue(QJsonValue::Null); };
    return typed(QStringLiteral("FuzzyDate"), {{QStringLiteral("year"), part(date ? date->year() : 0)},
                                               {QStringLiteral("month"), part(date ? date->month() : 0)},
                                               {QStringLiteral("day"), part(date ? date->day() : 0)}});
}

QJsonArray links(const DemoTitle &title, const QString &base)
{
    QJsonArray out;
    for (const DemoLink &link : title.links) {
        // Every site other than "Official Site" is listed as STREAMING with Japanese as its
        // language; the official site is INFO with a null language.
        const bool streaming = link.site != QLatin1String("Official Site");
        out.append(typed(QStringLiteral("MediaExternalLink"),
                         {{QStringLiteral("id"), link.id},
                          {QStringLiteral("url"), base + link.path},
                          {QStringLiteral("site"), link.site},
                          {QStringLiteral("siteId"), QJsonValue::Null},
                          {QStringLiteral("type"), streaming ? QStringLiteral("STREAMING") : QStringLiteral("INFO")},
                          {QStringLiteral("language"), streaming ? QJsonValue(QStringLiteral("Japanese")) : QJsonValue()},
                          {QStringLiteral("color"), QJsonValue::Null},
                          {QStringLiteral("icon"), QJsonValue::Null},
                          {QStringLiteral("notes"), QJsonValue::Null},
                          {QStringLiteral("isDisabled"), false}}));
    }
    return out;
}

QJsonObject titleObject(const DemoTitle &title)
{
    // userPreferred repeats the romaji title, and a missing English title becomes null through
    // orNull.
    return typed(QStringLiteral("MediaTitle"), {{QStringLiteral("romaji"), title.romaji},
                                                {QStringLiteral("english"), orNull(title.english)},
                                                {QStringLiteral("native"), title.native},
                                                {QStringLiteral("userPreferred"), title.romaji}});
}

QJsonObject coverObject(const DemoTitle &title, const QString &base)
{
    return typed(QStringLiteral("MediaCoverImage"),
                 {{QStringLiteral("extraLarge"), DemoUrls::cover(base, title.id, QStringLiteral("xl"))},
                  {QStringLiteral("large"), DemoUrls::cover(base, title.id, QStringLiteral("l"))},
                  {QStringLiteral("medium"), DemoUrls::cover(base, title.id, QStringLiteral("m"))},
                  {QStringLiteral("color"), title.hasColor ? QJsonValue(title.paint.name()) : QJsonValue()}});
}

// Encodes two-digit year and season position: SPRING 2023 gives 23 * 10 + 1 + 1 = 232. A season
// not in the list has indexOf -1 and so ends in 0.
int seasonInt(const DemoTitle &title)
{
    static const QStringList order = {QStringLiteral("WINTER"), QStringLiteral("SPRING"), QStringLiteral("SUMMER"),
                                      QStringLiteral("FALL")};
    // The season number is its position in the list plus one, WINTER 1 through FALL 4.
    return (title.seasonYear % 100) * 10 + int(order.indexOf(title.season)) + 1;
}
}

CatalogueObjects::CatalogueObjects(const DemoCatalogue &catalogue, QString baseUrl)
    : m_catalogue(catalogue), m_baseUrl(std::move(baseUrl))
{
    // Staff are cached before media; characterEdge later reads voice actors from m_staff.
    for (const DemoStaff &staff : catalogue.staff())
        m_staff.insert(staff.id, makeStaff(staff));
    // Built once here; later reads return these cached copies and do not rebuild them.
    for (const DemoTitle &title : catalogue.titles())
        m_media.insert(title.id, makeMedia(title));
}

QJsonObject CatalogueObjects::makeMedia(const DemoTitle &title) const
{
    // "_status" keeps the catalogue value; the status resolver decides what the client sees.
    QJsonObject media{
        {QStringLiteral("id"), title.id},
        {QStringLiteral("idMal"), orNull(title.idMal)},
        {QStringLiteral("title"), titleObject(title)},
        {QStringLiteral("type"), QStringLiteral("ANIME")},
        {QStringLiteral("format"), title.format},
        {QStringLiteral("_status"), title.status},
        {QStringLiteral("description"), orNull(title.description)},
        {QStringLiteral("startDate"), fuzzyDate(title.firstAiring)},
        {QStringLiteral("endDate"), fuzzyDate(title.endDate())},
        {QStringLiteral("season"), title.season},
        {QStringLiteral("seasonYear"), title.seasonYear},
        {QStringLiteral("seasonInt"), seasonInt(title)},
        {QStringLiteral("episodes"), orNull(title.episodes)},
        {QStringLiteral("duration"), title.duration},
        {QStringLiteral("chapters"), QJsonValue::Null},
        {QStringLiteral("volumes"), QJsonValue::Null},
        {QStringLiteral("countryOfOrigin"), title.country},
        {QStringLiteral("isLicensed"), true},
        {QStringLiteral("source"), title.source},
        {QStringLiteral("hashtag"), QJsonValue::Null},
        {QStringLiteral("updatedAt"), title.updatedAt},
        {QStringLiteral("coverImage"), coverObject(title, m_baseUrl)},
        {QStringLiteral("bannerImage"), title.hasBanner ? QJsonValue(DemoUrls::banner(m_baseUrl, title.id)) : QJsonValue()},
        {QStringLiteral("genres"), QJsonArray::fromStringList(title.genres)},
        {QStringLiteral("synonyms"), QJsonArray()},
        {QStringLiteral("averageScore"), orNull(title.averageScore)},
        {QStringLiteral("meanScore"), title.averageScore ? QJsonValue(qMin(100, *title.averageScore + 1)) : QJsonValue()},
        {QStringLiteral("popularity"), title.popularity},
        {QStringLiteral("isLocked"), false},
        {QStringLiteral("trending"), title.trending},
        {QStringLiteral("favourites"), title.favourites},
        {QStringLiteral("isFavourite"), false},
        {QStringLiteral("isFavouriteBlocked"), false},
        {QStringLiteral("isAdult"), title.isAdult},
        {QStringLiteral("externalLinks"), links(title, m_baseUrl)},
        {QStringLiteral("siteUrl"), DemoUrls::sitePage(m_baseUrl, title.id)},
    };
    return typed(QStringLiteral("Media"), media);
}

QJsonObject CatalogueObjects::makeStaff(const DemoStaff &staff) const
{
    // Only Japanese staff get a native name, written family name first.
    const bool japanese = staff.language == QLatin1String("Japanese");
    // The full and preferred names are given name, space, family name.
    const QString full = staff.given.romaji + QLatin1Char(' ') + staff.family.romaji;
    const QJsonObject name = typed(QStringLiteral("StaffName"),
                                   {{QStringLiteral("first"), staff.given.romaji},
                                    {QStringLiteral("middle"), QJsonValue::Null},
                                    {QStringLiteral("last"), staff.family.romaji},
                                    {QStringLiteral("full"), full},
                                    {QStringLiteral("native"), japanese ? QJsonValue(staff.family.native + staff.given.native) : QJsonValue()},
                                    {QStringLiteral("alternative"), QJsonArray()},
                                    {QStringLiteral("userPreferred"), full}});
    // Large and medium point at the same staff picture address.
    const QJsonObject image = typed(QStringLiteral("StaffImage"),
                                    {{QStringLiteral("large"), DemoUrls::staff(m_baseUrl, staff.id)},
                                     {QStringLiteral("medium"), DemoUrls::staff(m_baseUrl, staff.id)}});
    return typed(QStringLiteral("Staff"), {{QStringLiteral("id"), staff.id},
                                           {QStringLiteral("name"), name},
                                           {QStringLiteral("languageV2"), staff.language},
                                           {QStringLiteral("image"), image},
                                           {QStringLiteral("description"), QJsonValue::Null},
                                           {QStringLiteral("favourites"), staff.id % 977},
                                           {QStringLiteral("siteUrl"), QStringLiteral("%1/anilist/staff/%2").arg(m_baseUrl).arg(staff.id)}});
}

QJsonObject CatalogueObjects::characterEdge(const DemoCharacter &character) const
{
    // The native name of a character is always family name then given name, whatever the language.
    const QString full = character.given.romaji + QLatin1Char(' ') + character.family.romaji;
    const QJsonObject name = typed(QStringLiteral("CharacterName"),
                                   {{QStringLiteral("first"), character.given.romaji},
                                    {QStringLiteral("middle"), QJsonValue::Null},
                                    {QStringLiteral("last"), character.family.romaji},
                                    {QStringLiteral("full"), full},
                                    {QStringLiteral("native"), character.family.native + character.given.native},
                                    {QStringLiteral("alternative"), QJsonArray()},
                                    {QStringLiteral("alternativeSpoiler"), QJsonArray()},
                                    {QStringLiteral("userPreferred"), full}});
    // Large and medium share one picture address.
    const QString picture = DemoUrls::character(m_baseUrl, character.id);
    const QJsonObject node = typed(
        QStringLiteral("Character"),
        {{QStringLiteral("id"), character.id},
         {QStringLiteral("name"), name},
         {QStringLiteral("image"), typed(QStringLiteral("CharacterImage"), {{QStringLiteral("large"), picture},
                                                                           {QStringLiteral("medium"), picture}})},
         {QStringLiteral("description"), QJsonValue::Null},
         {QStringLiteral("gender"), QJsonValue::Null},
         {QStringLiteral("age"), QJsonValue::Null},
         {QStringLiteral("favourites"), character.favourites},
         {QStringLiteral("siteUrl"), QStringLiteral("%1/anilist/character/%2").arg(m_baseUrl).arg(character.id)}});
    QJsonArray roles;
    // Each voice looks up its actor in the staff cache; an unknown staffId gives an empty object
    // from QHash::value. Roles keep the order of character.voices.
    for (const DemoVoice &voice : character.voices) {
        roles.append(typed(QStringLiteral("StaffRoleType"), {{QStringLiteral("voiceActor"), m_staff.value(voice.staffId)},
                                                             {QStringLiteral("roleNotes"), orNull(voice.roleNotes)},
                                                             {QStringLiteral("dubGroup"), QJsonValue::Null}}));
    }
    // "_roles" carries every role unfiltered; voiceActorRoles filters and sorts it per request.
    return typed(QStringLiteral("CharacterEdge"), {{QStringLiteral("id"), character.edgeId},
                                                   {QStringLiteral("role"), character.role},
                                                   {QStringLiteral("name"), QJsonValue::Null},
                                                   {QStringLiteral("favouriteOrder"), QJsonValue::Null},
                                                   {QStringLiteral("node"), node},
                                                   {QStringLiteral("_roles"), roles}});
}

// timeUntilAiring is negative for a broadcast already past, and media is the cached object, empty
// for an unknown id.
QJsonObject CatalogueObjects::airing(const AiringEntry &entry, qint64 now) const
{
    return typed(QStringLiteral("AiringSchedule"), {{QStringLiteral("id"), entry.id},
                                                    {QStringLiteral("airingAt"), entry.airingAt},
                                                    {QStringLiteral("timeUntilAiring"), entry.airingAt - now},
                                                    {QStringLiteral("episode"), entry.episode},
                                                    {QStringLiteral("mediaId"), entry.mediaId},
                                                    {QStringLiteral("media"), media(entry.mediaId)}});
}
