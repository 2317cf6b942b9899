#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

/// Tokens in the system keyring (Secret Service through QtKeychain). Never a file:
/// without a reachable keyring the calls fail and the token lives for the session only.
namespace TokenKeyring {
/// What a read found.
struct Read {
    /// The stored token; nothing when none is stored or the keyring was not reachable.
    std::optional<QString> token;
    /// Whether the keyring answered (a missing entry is an answer).
    bool reachable = false;
};

/// The keyring entry of the AniList token; other trackers keep theirs under their own key.
inline const QString kAnilistKey = QStringLiteral("anilist-token");

QCoro::Task<Read> read(QString key = kAnilistKey);
/// Stores the token; false when the keyring could not take it.
QCoro::Task<bool> write(QString token, QString key = kAnilistKey);
/// Removes the stored token, if any.
QCoro::Task<> forget(QString key = kAnilistKey);
}
