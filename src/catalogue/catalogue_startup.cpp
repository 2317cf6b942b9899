#include "catalogue/catalogue_startup.h"
#include "catalogue/catalogue_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString catalogueStorePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("graphqlClientStore.sqlite"));
}

void openCatalogue()
{
    // Lives as long as the application object, which closes the store on its way out.
    CatalogueClient *client = CatalogueClient::create(catalogueStorePath()).release();
    client->setParent(QCoreApplication::instance());
    QObject::connect(client, &QObject::destroyed, [client] {
        if (GraphQLClient::instance() == client)
            GraphQLClient::setInstance(nullptr);
    });
    GraphQLClient::setInstance(client);
}
