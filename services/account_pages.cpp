/*
 * Registers the sign-in pages and the test hooks on a ServiceHost. The authorize page shows a
 * form. Posting that form issues a token from DemoAccounts and redirects with it in the URL
 * fragment. The pin page reads the token back from that fragment in the browser. A shared map from
 * client id to redirect address links the client registration hook to the authorize handler, so a
 * client registered before it signs in is sent to its own address. The DemoAccounts object is held
 * by raw pointer, so it must outlive every handler registered here.
 */
#include "account_pages.h"

#include <QHash>
#include <QUrl>
#include <memory>

namespace {
// HTML-escapes the text before UTF-8 encoding; page() inserts title and body unchanged, so any
// request value shown on a page must pass through here first.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

ServiceResponse page(const QByteArray &title, const QByteArray &body)
{
    return ServiceResponse::text("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title
                                     + "</title></head><body>" + body + "</body></html>",
                                 200, "text/html; charset=utf-8");
}

ServiceResponse redirect(const QString &location)
{
    // A 302 with an empty body; the browser follows the Location header, which is sent as the
    // UTF-8 bytes of the address.
    ServiceResponse response = ServiceResponse::text("", 302);
    response.headers.append({"Location", location.toUtf8()});
    return response;
}
}

void registerAccountPages(ServiceHost &host, DemoAccounts &accounts)
{
    // Shared by the authorize handler and the registration hook, so registrations made after this
    // function returns are still seen at sign-in.
    auto clients = std::make_shared<QHash<QString, QString>>();
    DemoAccounts *self = &accounts;
    // Built once from the host's base address; the same value serves as the fallback redirect and
    // as the one address every client may ask for.
    const QString pin = host.baseUrl() + QStringLiteral("/api/v2/oauth/pin");
    host.handle(QStringLiteral("/api/v2/oauth/authorize"), [clients, self, pin](const ServiceRequest &request) {
        const QString clientId = request.queryValue(QStringLiteral("client_id"));
        if (clientId.isEmpty() || request.queryValue(QStringLiteral("response_type")) != QLatin1String("token"))
            return ServiceResponse::text("client_id and response_type=token are required", 400);
        // A client redirects to the address it registered, or to the pin page when it asks for it.
        const QString registered = clients->value(clientId, pin);
        const QString asked = request.queryValue(QStringLiteral("redirect_uri"));
        if (!asked.isEmpty() && asked != registered && asked != pin)
            return ServiceResponse::text("redirect_uri is not the client's", 400);
        const QString target = asked.isEmpty() ? registered : asked;
        const QString state = request.queryValue(QStringLiteral("state"));
        // The form has no action, so it posts back to the same URL with its query, and client_id,
        // redirect_uri and state are read again on the POST. Each POST issues a new token.
        if (request.method == "POST")
            return redirect(target + QStringLiteral("#access_token=%1&token_type=Bearer&expires_in=31536000").arg(self->issueToken())
                            + (state.isEmpty() ? QString() : QStringLiteral("&state=") + QString::fromUtf8(QUrl::toPercentEncoding(state))));
        return page("Authorize", "<h1>Ketra wants to use your account</h1><p>Client " + escaped(clientId)
                                     + "</p><form method=\"post\"><button id=\"authorize\" type=\"submit\">Authorize</button></form>");
    });
    host.handle(QStringLiteral("/api/v2/oauth/pin"), [](const ServiceRequest &) {
        // The script takes access_token from the fragment in the browser; a URL fragment is not
        // sent to the server, so the server never sees the token on this request.
        return page("Pin", "<p>Copy this token into the app:</p><textarea id=\"token\" readonly></textarea>"
                           "<script>document.getElementById('token').value = new URLSearchParams(location.hash.slice(1)).get('access_token');</script>");
    });
    host.handle(QStringLiteral("/test/anilist/client"), [clients](const ServiceRequest &request) {
        // A second registration under the same id replaces the first.
        clients->insert(request.queryValue(QStringLiteral("id")), request.queryValue(QStringLiteral("redirect")));
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/anilist/token"), [self](const ServiceRequest &) {
        return ServiceResponse::text(self->issueToken().toUtf8());
    });
    host.handle(QStringLiteral("/test/anilist/revoke"), [self](const ServiceRequest &) {
        self->revokeTokens();
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/anilist/format"), [self](const ServiceRequest &request) {
        self->setScoreFormat(request.queryValue(QStringLiteral("value")));
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/anilist/list"), [self](const ServiceRequest &request) {
        // A missing or non-numeric count or customCount reads as 0 through toInt.
        self->fillList(request.queryValue(QStringLiteral("count")).toInt(), request.queryValue(QStringLiteral("custom")),
                       request.queryValue(QStringLiteral("customCount")).toInt());
        return ServiceResponse::json("{}");
    });
}
