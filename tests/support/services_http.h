#pragma once
// A small synchronous HTTP client for the tests of ketra-services: plain requests, and
// GraphQL documents sent the way the catalogue client sends them.
#include "graphql/graphql.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// In a namespace of its own: the application's net/http_answer.h has a type of the same name, and
// two inline definitions of one name in a binary would be one function to the linker.
namespace ServicesTest {
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    [[nodiscard]] QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    [[nodiscard]] QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};
}
using ServicesTest::HttpAnswer;

class ServicesHttp
{
public:
    explicit ServicesHttp(QString baseUrl) : m_base(std::move(baseUrl)) {}

    [[nodiscard]] const QString &base() const { return m_base; }
    /// Whether redirects are followed (they are unless told otherwise).
    void setFollowRedirects(bool follow) { m_followRedirects = follow; }

    /// `pathOrUrl` is a path of the services or an absolute address they handed out.
    HttpAnswer send(const QString &pathOrUrl, const QByteArray &method = "GET", const QByteArray &body = {},
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(QUrl(pathOrUrl.startsWith(QLatin1String("http")) ? pathOrUrl : m_base + pathOrUrl,
                                     QUrl::StrictMode));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        if (!m_followRedirects)
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
        TestEnv::waitFor([reply] { return reply->isFinished(); }, 60000);
        HttpAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                          reply->rawHeaderPairs()};
        reply->deleteLater();
        return answer;
    }

    /// POSTs `document` (with `__typename` added to every selection set, as the client does)
    /// to /graphql.
    HttpAnswer query(const QString &document, const QJsonObject &variables, const QJsonValue &operationName = {},
                     const QByteArray &token = {})
    {
        GraphQL::ParseResult parsed = GraphQL::parse(document);
        GraphQL::addTypename(parsed.document);
        const QString text = parsed.ok() ? GraphQL::print(parsed.document) : document;
        const QJsonObject body{{QStringLiteral("operationName"), operationName},
                               {QStringLiteral("variables"), variables},
                               {QStringLiteral("query"), text}};
        QList<std::pair<QByteArray, QByteArray>> headers{{"Content-type", "application/json"}, {"Accept", "*/*"}};
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token});
        return send(QStringLiteral("/graphql"), "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }

private:
    QString m_base;
    QNetworkAccessManager m_network;
    bool m_followRedirects = true;
};
