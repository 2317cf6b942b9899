#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

/// A GraphQL endpoint on 127.0.0.1, in a thread of its own, that answers with answers taken
/// beforehand and notes when each request came and when its answer left, on the steady clock.
class AnswerRelay
{
public:
    struct Exchange {
        QString operation;  ///< "Viewer", "MediaListCollection", ...
        int chunk = 0;
        qint64 arrivedNs = 0;
        qint64 answeredNs = 0;
    };

    AnswerRelay();
    ~AnswerRelay();
    /// Answers the Viewer query with `viewer` and chunk N of MediaListCollection with `chunks[N-1]`.
    void setAnswers(QByteArray viewer, QList<QByteArray> chunks);
    [[nodiscard]] QString url() const;
    [[nodiscard]] QList<Exchange> exchanges() const;
    void clear();

private:
    QByteArray answer(const QByteArray &body);

    QThread m_thread;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QByteArray m_viewer;
    QList<QByteArray> m_chunks;
    QList<Exchange> m_exchanges;
};

/// Now on the steady clock, in nanoseconds.
[[nodiscard]] qint64 steadyNs();
