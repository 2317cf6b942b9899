#pragma once
#include "library/library.h"
#include "library/library_store.h"
#include "playback/player_page_state.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QStringList>
#include <memory>

/// A library over the store at `storePath`, its folders scanned and its series looked up.
inline std::unique_ptr<Library> openScannedLibrary(const QString &storePath, GraphQLClient *client, const QStringList &folders)
{
    auto library = std::make_unique<Library>(LibraryStore::open(storePath), client);
    QSignalSpy settled(library.get(), &Library::settled);
    library->setFolders(folders);
    if (!settled.wait(30000))
        qFatal("the library scan did not settle");
    return library;
}

/// Waits for the library's next scan and lookups to end.
inline bool settle(Library &library)
{
    QSignalSpy settled(&library, &Library::settled);
    return settled.wait(30000);
}

/// Waits until the player page's stream is open and no longer loading.
inline bool playing(PlayerPageState &state)
{
    return TestEnv::waitFor([&] { return state.player() && state.player()->opened() && !state.videoLoading(); }, 20000);
}
