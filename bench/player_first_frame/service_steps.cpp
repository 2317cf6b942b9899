/*
 * Makes, one after another and in plain form, the requests a client needs to learn the first
 * stream address of a tapped record from the services at base. lookUpStream parses the record and
 * picks one of two chains: records with an "anime" key take the enime chain (view, then source,
 * then the streamlink generate step), all others the kaguya chain (source rows, then the chosen
 * row's lowest episode, then the server's sources). Every request goes through get, which blocks
 * in its own event loop and hands back the body as a JSON object, a JSON array or raw text. Each
 * chain feeds fields of one answer into the next URL.
 */
#include "service_steps.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

namespace {
// With kaguya set, the request carries the accept-profile and apikey headers the kaguya endpoints
// are called with. A body that is neither a JSON object nor an array comes back as its text, which
// is how the streamlink generate step's plain address is read.
QJsonValue get(QNetworkAccessManager &net, const QString &url, bool kaguya = false)
{
    QNetworkRequest request{QUrl(url)};
    if (kaguya) {
        request.setRawHeader("accept-profile", "public");
        request.setRawHeader("apikey", "bench");
    }
    QNetworkReply *reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return QString::fromUtf8(body);
}

// Percent-encodes every character outside the unreserved set, so slugs, ids and whole URLs can go
// into a path segment or query value unchanged.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Numeric ids arrive as JSON doubles; going through qint64 gives, for example, "21" rather than
// "21.0" in the mediaId filter.
QString idText(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
}

StreamAddress enime(QNetworkAccessManager &net, const QString &base, const QString &slug)
{
    const QJsonArray sources = get(net, base + "/enime/view/" + encoded(slug) + "/1")[u"sources"].toArray();
    if (sources.isEmpty())
        return {};
    // The first source's priority chooses the entry at priority - 1 when it lies in 1..size,
    // otherwise the first entry: with three sources, priority 2 picks the second, while 0 or 5
    // picks the first.
    const int rank = sources.first()[u"priority"].toInt();
    const QJsonValue entry = sources.at(rank >= 1 && rank <= sources.size() ? rank - 1 : 0);
    const QString url = get(net, base + "/enime/source/" + encoded(entry[u"id"].toString()))[u"url"].toString();
    const QString address = get(net, base + "/streamlink/generate?url=" + encoded(url)).toString().trimmed();
    return {address.toUtf8(), "hls"};
}

StreamAddress kaguya(QNetworkAccessManager &net, const QString &base, const QString &id)
{
    // The select parameter is percent-encoded and asks for each source row with its episodes and
    // their sources, filtered to this mediaId.
    const QJsonArray rows = get(net, base + "/kaguya/rest/v1/kaguya_anime_source?select=*%2Cepisodes%3Akaguya_episodes%28*%2Csource%3Akaguya_sources%28*%29%29&mediaId=eq." + id, true).toArray();
    QJsonObject chosen;
    // Rows without episodes are skipped; the first row with sourceId "gogo" wins at once, and
    // without one the first row that has episodes is kept.
    for (const QJsonValue &row : rows) {
        if (row[u"episodes"].toArray().isEmpty())
            continue;
        if (chosen.isEmpty() || row[u"sourceId"].toString() == u"gogo")
            chosen = row.toObject();
        if (row[u"sourceId"].toString() == u"gogo")
            break;
    }
    QJsonObject episode;
    // Keeps the episode with the lowest episodeNumber; on a tie the earlier one in the array
    // stays.
    for (const QJsonValue &e : chosen[u"episodes"].toArray()) {
        if (episode.isEmpty() || e[u"episodeNumber"].toInt() < episode[u"episodeNumber"].toInt())
            episode = e.toObject();
    }
    const QJsonObject streams = get(net, base + "/kaguya-server/server/source?episode_id=" + encoded(episode[u"sourceEpisodeId"].toString())
                                             + "&source_media_id=" + encoded(episode[u"sourceMediaId"].toString())
                                             + "&source_id=" + encoded(episode[u"sourceId"].toString()), true).toObject();
    // Only the first listed source is used; its type becomes the format hint only when it is hls
    // or dash, otherwise the hint is empty.
    const QJsonObject stream = streams[u"sources"].toArray().first().toObject();
    const QString type = stream[u"type"].toString();
    return {stream[u"file"].toString().toUtf8(), type == u"hls" || type == u"dash" ? type.toUtf8() : QByteArray()};
}
}

StreamAddress lookUpStream(const QString &base, const QByteArray &recordJson)
{
    QNetworkAccessManager net;
    const QJsonObject record = QJsonDocument::fromJson(recordJson).object();
    // Any record with an "anime" key is taken as an enime record, whatever else it holds.
    if (record.contains(u"anime"))
        return enime(net, base, record[u"anime"][u"slug"].toString());
    return kaguya(net, base, idText(record[u"id"]));
}
