/*
 * Builds small HTML pages for the links of the demo catalogue site and registers their handlers on
 * the host. Every page goes through page(), which wraps a heading and an HTML body in one template
 * and answers as UTF-8 HTML. Title and person pages look their records up in the catalogue and
 * answer a 404 page when nothing matches. The handlers copy the host's base URL when they are
 * registered, so listen must come before registerSitePages for image and link URLs to point at the
 * server.
 */
#include "site_pages.h"
#include "demo_urls.h"

#include <memory>

namespace {
ServiceResponse page(const QString &heading, const QString &body, int status = 200)
{
    // The heading is escaped here, but the body goes in as it is and so must already be HTML.
    const QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
        "<style>body{font-family:sans-serif;max-width:720px;margin:2em auto;padding:0 1em;line-height:1.5}"
        "img{float:left;margin:0 1em 1em 0;border-radius:4px}</style></head>"
        "<body><h1>%1</h1>%2</body></html>")
                             .arg(heading.toHtmlEscaped(), body);
    return ServiceResponse::text(html.toUtf8(), status, "text/html; charset=utf-8");
}

ServiceResponse titlePage(const DemoCatalogue &catalogue, const QString &base, int id)
{
    const DemoTitle *title = catalogue.title(id);
    if (!title)
        return page(QStringLiteral("Not Found"), QStringLiteral("<p>No such title.</p>"), 404);
    // The native title is escaped; format, season, year and status are inserted as they are.
    QString body = QStringLiteral("<img src=\"%1\" width=\"230\"><h2 lang=\"ja\">%2</h2><p>%3 · %4 %5 · %6</p>")
                       .arg(DemoUrls::cover(base, id, QStringLiteral("l")), title->native.toHtmlEscaped(),
                            title->format, title->season, QString::number(title->seasonYear), title->status);
    // An empty description gets a placeholder; any other description is inserted as HTML, without
    // escaping.
    body += title->description.isEmpty() ? QStringLiteral("<p><i>No description yet.</i></p>")
                                         : QStringLiteral("<p>%1</p>").arg(title->description);
    return page(title->romaji, body);
}

ServiceResponse personPage(const DemoCatalogue &catalogue, const QString &base, bool staff, int id)
{
    // A staff id with no member falls through to the loop, where the !staff test skips every
    // character, so it ends on the 404 page.
    if (staff) {
        if (const DemoStaff *member = catalogue.staffMember(id)) {
            return page(member->given.romaji + QLatin1Char(' ') + member->family.romaji,
                        QStringLiteral("<img src=\"%1\"><p>Voice actor · %2</p>").arg(DemoUrls::staff(base, id), member->language));
        }
    }
    for (const DemoTitle &title : catalogue.titles()) {
        // Characters are found by scanning every title's cast; the first match wins, and its page
        // links back to that title.
        for (const DemoCharacter &c : title.characters) {
            if (!staff && c.id == id) {
                return page(c.given.romaji + QLatin1Char(' ') + c.family.romaji,
                            QStringLiteral("<img src=\"%1\"><p>%2 in <a href=\"%3\">%4</a></p>")
                                .arg(DemoUrls::character(base, id), c.role, DemoUrls::sitePage(base, title.id),
                                     title.romaji.toHtmlEscaped()));
            }
        }
    }
    return page(QStringLiteral("Not Found"), QStringLiteral("<p>No such person.</p>"), 404);
}
}

void registerSitePages(ServiceHost &host, const DemoCatalogue &catalogue)
{
    const QString base = host.baseUrl();
    const DemoCatalogue *titles = &catalogue;
    host.handle(QStringLiteral("/anilist/"), [titles, base](const ServiceRequest &request) {
        // Example: "/anilist/anime/21" splits into anilist, anime and 21, giving title 21; a
        // missing or non-numeric id becomes 0 through value() and toInt().
        const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);  // anilist, kind, id
        const int id = parts.value(2).toInt();
        if (parts.value(1) == QLatin1String("anime"))
            return titlePage(*titles, base, id);
        if (parts.value(1) == QLatin1String("character") || parts.value(1) == QLatin1String("staff"))
            return personPage(*titles, base, parts.value(1) == QLatin1String("staff"), id);
        return page(QStringLiteral("Not Found"), QStringLiteral("<p>No such page.</p>"), 404);
    });
    host.handle(QStringLiteral("/links/"), [](const ServiceRequest &request) {
        const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);  // links, site, slug
        // The site segment becomes the heading, which page() escapes, and the slug is escaped into
        // the body; a bare "/links/" gives an empty heading.
        return page(parts.value(1), QStringLiteral("<p>The demo page of <b>%1</b> on this site.</p>").arg(parts.value(2).toHtmlEscaped()));
    });
    const QList<std::pair<QString, QString>> community = {
        {QStringLiteral("/releases"), QStringLiteral("Releases")},
        {QStringLiteral("/github"), QStringLiteral("Source code")},
        {QStringLiteral("/discord"), QStringLiteral("Community chat")},
        {QStringLiteral("/qq-join"), QStringLiteral("Join the group")},
    };
    // Because handle matches by prefix, "/github/anything" answers with the same page as
    // "/github".
    for (const auto &[path, heading] : community) {
        host.handle(path, [heading](const ServiceRequest &) {
            return page(heading, QStringLiteral("<p>This is the local demo stand-in of this page.</p>"));
        });
    }
}
