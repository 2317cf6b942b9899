#pragma once
// The requests a client must make before it knows what to play, made plainly: given the record
// that was tapped, the address and format hint of its first stream.
#include <QByteArray>
#include <QString>

struct StreamAddress {
    QByteArray url;
    QByteArray hint;
};

/// Blocks in a local event loop; an empty url when a step failed.
StreamAddress lookUpStream(const QString &base, const QByteArray &recordJson);
