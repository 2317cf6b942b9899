// Each round restarts the client on the persisted store (not timed) and times its first
// cache-first answer of a 20-media page; then it opens a plain connection to the same file
// (not timed) and times reading the same rows and parsing their JSON.
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

// Pulls in the registration of the statically linked KetraPlugin, so the catalogue types used
// below are registered in this executable.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// Each round pays one client restart and one plain connection, neither of them timed, and gives
// one sample to each median.
constexpr int kRounds = 60;
// The same variables are used for every query. A restarted client has to find the stored answer
// for them, because the check at the end allows only the first query to reach the server.
const QJsonObject kVariables{{"type", "ANIME"}, {"size", 20}, {"page", 1}, {"isAdult", false},
                             {"sort", QJsonArray{"TRENDING_DESC", "POPULARITY_DESC"}}};

// Returns a copy of `object` with `__typename` set to `type`, so the invented answer marks each
// object with its type the way a GraphQL answer does.
QJsonObject typed(const char *type, QJsonObject object)
{
    object.insert(QStringLiteral("__typename"), QLatin1String(type));
    return object;
}

// An invented media of the size the catalogue answers with.
QJsonObject media(int id)
{
    // The sentence is 62 characters, so eight copies give a description of about 496 characters
    // per media.
    const QString text = QStringLiteral("A quiet story of a lighthouse keeper and the ships that pass. ").repeated(8);
    return typed("Media", {
        {"id", id}, {"countryOfOrigin", "JP"}, {"idMal", id + 1000}, {"status", "RELEASING"}, {"isAdult", false},
        {"description", text},
        {"title", typed("MediaTitle", {{"userPreferred", QStringLiteral("Title %1").arg(id)}, {"romaji", "Romaji"}, {"english", "English"}, {"native", "灯台守の物語"}})},
        {"bannerImage", QStringLiteral("http://127.0.0.1/banner/%1.jpg").arg(id)},
        {"coverImage", typed("MediaCoverImage", {{"extraLarge", "http://127.0.0.1/xl.jpg"}, {"large", "http://127.0.0.1/l.jpg"}, {"medium", "http://127.0.0.1/m.jpg"}, {"color", "#e4a15d"}})},
        {"episodes", 12}, {"season", "FALL"}, {"popularity", 50000 + id}, {"favourites", 1200}, {"averageScore", 78},
        {"format", "TV"}, {"seasonYear", 2023}, {"genre", QJsonArray{"Drama", "Slice of Life", "Mystery"}},
        {"nextAiringEpisode", typed("AiringSchedule", {{"airingAt", 1700000000}, {"timeUntilAiring", 3600}, {"episode", 7}})},
        {"externalLinks", QJsonArray{typed("MediaExternalLink", {{"id", id * 10}, {"site", "Site"}, {"url", "http://127.0.0.1/x"}}),
                                     typed("MediaExternalLink", {{"id", id * 10 + 1}, {"site", "Other"}, {"url", "http://127.0.0.1/y"}})}},
        {"siteUrl", QStringLiteral("http://127.0.0.1/anime/%1").arg(id)}});
}

// Builds the single answer the local server gives. It holds 20 media under data.Page.media, which
// is the path and count `main` checks, and a pageInfo of 400 entries over 20 pages.
QByteArray pageAnswer()
{
    QJsonArray list;
    for (int id = 1; id <= 20; ++id)
        list.append(media(id));
    const QJsonObject pageInfo = typed("PageInfo", {{"total", 400}, {"perPage", 20}, {"currentPage", 1}, {"lastPage", 20}, {"hasNextPage", true}});
    return QJsonDocument(QJsonObject{{"data", typed("Query", {{"Page", typed("Page", {{"pageInfo", pageInfo}, {"media", list}})}})}}).toJson();
}

// Sorts a copy and takes the upper middle for an even count. With 60 rounds that is index 30, the
// 31st smallest. `at` throws on an empty list.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Reads every stored row and parses it; answers the bytes read.
qint64 plainRead(const QString &path, std::vector<double> &times)
{
    // Bytes of every stored row, summed over all rows. `main` prints it beside the row count.
    qint64 bytes = 0;
    {
        // The inner scope destroys `db` and `query` before `removeDatabase`, which warns if the
        // connection is still in use. Removing the "plain" connection each round lets the next
        // round add it again under the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT data FROM records"));
        QElapsedTimer timer;
        // The timer starts after opening and preparing, so only executing, stepping the rows and
        // parsing their JSON are measured.
        timer.start();
        query.exec();
        qsizetype objects = 0;
        while (query.next()) {
            const QByteArray data = query.value(0).toByteArray();
            bytes += data.size();
            // Counts the top-level keys of each parsed row. A total of zero means no rows or none
            // that parse, and then the baseline would time nothing.
            objects += QJsonDocument::fromJson(data).object().size();
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (objects == 0)
            qFatal("the store is empty");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return bytes;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graphqlClientStore.sqlite"));
    const QByteArray answer = pageAnswer();
    int requests = 0;
    QHttpServer server;
    server.route(QStringLiteral("/graphql"), [&](const QHttpServerRequest &) {
        ++requests;
        return QHttpServerResponse(QByteArray("application/json"), answer);
    });
    // Port 0 takes a free port, and the catalogue URL below is built from the port this returns.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    AppConfig::set({{"anilistGraphqlUrl", QStringLiteral("http://127.0.0.1:%1/graphql").arg(port)}});

    // A fresh client on the empty store fills it with the one network answer. This is the only
    // request the server should ever see.
    if (!QCoro::waitFor(CatalogueClient::create(path)->query(CatalogueQueries::mediaPage(), kVariables)))
        qFatal("the first answer was not stored");
    std::vector<double> cached;
    std::vector<double> plain;
    qint64 bytes = 0;
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The previous client was reset at the end of the last round, before `plainRead` opened
        // its own connection, so only one connection holds the file at a time.
        auto client = CatalogueClient::create(path);  // the restart
        // The number of stored keys, taken before the timed query and only printed.
        rows = int(client->store().keys().size());
        QElapsedTimer timer;
        timer.start();
        const auto data = QCoro::waitFor(client->query(CatalogueQueries::mediaPage(), kVariables));
        cached.push_back(timer.nsecsElapsed() / 1e6);
        // A restarted client must give back the whole page of 20 media, not just some answer.
        if (!data || data->value("Page").toObject().value("media").toArray().size() != 20)
            qFatal("the cached answer is not whole");
        client.reset();
        bytes = plainRead(path, plain);
    }
    // The server counts every request. Anything above the one from the warm-up means a restarted
    // client went to the network, and the message prints only those extra requests.
    if (requests != 1)
        qFatal("the restarted clients asked the network %d times", requests - 1);
    const double ours = median(cached);
    const double baseline = median(plain);
    std::printf("catalogue page of 20 media, cache first, just after a restart (%d rounds)\n", kRounds);
    std::printf("  cache-first answer:              median %.3f ms (min %.3f, max %.3f)\n", ours,
                *std::min_element(cached.begin(), cached.end()), *std::max_element(cached.begin(), cached.end()));
    std::printf("  plain SQLite read + JSON parse:  median %.3f ms (%d rows, %lld bytes)\n", baseline, rows, bytes);
    std::printf("  ratio %.2fx (goal: at most 3x, and a few ms)\n", ours / baseline);
    return 0;
}
