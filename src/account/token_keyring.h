#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

/// The AniList token in the system keyring (Secret Service through QtKeychain). Never a file:
/// without a reachable keyring the calls fail and the token lives for the session only.
namespace TokenKeyring {
/// What a read found.
struct Read {
    /// The stored token; nothing when none is stored or the keyring was not reachable.
    std::optional<QString> token;
    /// Whether the keyring answered (a missing entry is an answer).
    bool reachable = false;
};

QCoro::Task<Read> read();
/// Stores the token; false when the keyring could not take it.
QCoro::Task<bool> write(QString token);
/// Removes the stored token, if any.
QCoro::Task<> forget();
}
