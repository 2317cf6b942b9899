/*
 * Makes the application's single Library on first call, owned by the application object, and
 * registers it as the local episode source before handing it its folders.
 */
#include "app/library_startup.h"
#include "catalogue/graphql_client.h"
#include "library/library.h"
#include "library/library_folders.h"
#include "library/local_source.h"

#include <QCoreApplication>

void openLibrary()
{
    if (Library::instance())
        return;
    auto *library = new Library(LibraryStore::open(LibraryStore::defaultPath()), GraphQLClient::instance(), qApp);
    Library::setInstance(library);
    // The source holds a QPointer, which turns null once the library is destroyed.
    EpisodeSource::setLocalSources([library = QPointer<Library>(library)](const QJsonObject &record) {
        return LocalSource::forRecord(library, record);
    });
    library->setFolders(LibraryFolders::all());
}
