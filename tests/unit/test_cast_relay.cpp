// The cast relay: what it serves a renderer, and what it refuses everyone else.
#include "cast/byte_range.h"
#include "cast/cast_relay.h"
#include "cast/relay_address.h"
#include "support/raw_client.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

// Lets the enum be a QTest data column.
Q_DECLARE_METATYPE(RangeAsk::Kind)

namespace {
// The relay is told the renderer is at 127.0.0.1. Requests sent from the second loopback address
// play the part of any other host.
const QHostAddress kRenderer(QStringLiteral("127.0.0.1"));
const QHostAddress kStranger(QStringLiteral("127.0.0.2"));

// Bytes no two ranges of which look alike.
QByteArray pattern(int size)
{
    // The pattern repeats only every 251 × 256 bytes, so an off-by-some range fails the body
    // comparisons.
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xff);
    return out;
}

// A stream made by a thread that writes `total` bytes of `pattern` in pieces; the counter
// tells how far it got before its reader left.
RelayStream patternStream(qint64 total, qsizetype bound, std::shared_ptr<std::atomic<qint64>> written)
{
    // The pipe holds at most `bound` unread bytes, which is what keeps the writer from running
    // ahead of the reader.
    auto pipe = std::make_shared<BoundedPipe>(bound);
    // The thread is owned by a shared_ptr whose deleter closes the pipe before joining. Closing
    // first lets a pending write fail so the loop ends and join returns.
    auto thread = std::shared_ptr<std::thread>(new std::thread([pipe, total, written] {
        // Every piece is the same 10000 bytes, so the stream repeats with that period; this is why
        // the test checks only the first 10000 bytes.
        const QByteArray piece = pattern(10000);
        // The last piece is cut to total - sent. For 300000 the loop writes exactly 30 whole
        // pieces.
        for (qint64 sent = 0; sent < total; sent += piece.size()) {
            // A failed write means the reader is gone. The counter then stays at what was actually
            // accepted.
            if (!pipe->write(piece.constData(), qMin<qint64>(piece.size(), total - sent)))
                break;
            *written += qMin<qint64>(piece.size(), total - sent);
        }
        // Ends the body both after the last piece and after a failed write.
        pipe->finish();
    }), [pipe](std::thread *t) {
        pipe->close();
        t->join();
        delete t;
    });
    return {pipe, thread};
}
}

class TestCastRelay : public QObject
{
    Q_OBJECT

private:
    // One temporary file is shared by every test.
    QTemporaryDir m_dir;
    QString m_file;
    // 200000 bytes, which is where the 199999 last byte and the "/200000" totals in the range rows
    // come from.
    QByteArray m_bytes = pattern(200000);

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("episode 01.mkv"));
        TestEnv::writeFile(m_file, m_bytes);
    }

    void readsRangeHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<RangeAsk::Kind>("kind");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        using K = RangeAsk::Kind;
        // All rows are read against a size of 1000, so the last byte is 999.
        QTest::newRow("none") << QByteArray() << K::Whole << 0LL << 0LL;
        QTest::newRow("closed") << QByteArray("bytes=0-99") << K::Part << 0LL << 99LL;
        // An open end runs to the last byte.
        QTest::newRow("open end") << QByteArray("bytes=500-") << K::Part << 500LL << 999LL;
        // A suffix counts back from the end: -10 gives 990-999.
        QTest::newRow("suffix") << QByteArray("bytes=-10") << K::Part << 990LL << 999LL;
        // A suffix longer than the file is clamped to the whole file.
        QTest::newRow("suffix past start") << QByteArray("bytes=-5000") << K::Part << 0LL << 999LL;
        // An end past the size is clamped to 999.
        QTest::newRow("end past size") << QByteArray("bytes=900-5000") << K::Part << 900LL << 999LL;
        QTest::newRow("spaces") << QByteArray(" bytes=1-2 ") << K::Part << 1LL << 2LL;
        // A start at or past the size, or a zero-length suffix, cannot be served.
        QTest::newRow("start past size") << QByteArray("bytes=1000-") << K::Unsatisfiable << 0LL << 0LL;
        QTest::newRow("empty suffix") << QByteArray("bytes=-0") << K::Unsatisfiable << 0LL << 0LL;
        // Backwards, multiple, other-unit, signed or non-numeric headers are ignored and the whole
        // file is served, not an error.
        QTest::newRow("backwards") << QByteArray("bytes=9-1") << K::Whole << 0LL << 0LL;
        QTest::newRow("several") << QByteArray("bytes=0-1,5-6") << K::Whole << 0LL << 0LL;
        QTest::newRow("other unit") << QByteArray("items=0-1") << K::Whole << 0LL << 0LL;
        QTest::newRow("signed") << QByteArray("bytes=+1-2") << K::Whole << 0LL << 0LL;
        QTest::newRow("words") << QByteArray("bytes=a-b") << K::Whole << 0LL << 0LL;
    }

    void readsRangeHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(RangeAsk::Kind, kind);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const RangeAsk ask = readRange(header, 1000);
        QCOMPARE(ask.kind, kind);
        // A range is only checked for Part; the other kinds leave it unchecked.
        if (kind == RangeAsk::Kind::Part)
            QCOMPARE(ask.range, (ByteRange{first, last}));
    }

    void servesFileRangesToTheRenderer_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("whole") << QByteArray("GET") << QByteArray() << 200 << 0LL << 199999LL;
        QTest::newRow("head") << QByteArray("HEAD") << QByteArray() << 200 << 0LL << 199999LL;
        QTest::newRow("start") << QByteArray("GET") << QByteArray("bytes=0-1") << 206 << 0LL << 1LL;
        // A middle range of 140000 - 131000 + 1 = 9001 bytes.
        QTest::newRow("middle") << QByteArray("GET") << QByteArray("bytes=131000-140000") << 206 << 131000LL << 140000LL;
        QTest::newRow("rest") << QByteArray("GET") << QByteArray("bytes=150000-") << 206 << 150000LL << 199999LL;
        QTest::newRow("tail") << QByteArray("GET") << QByteArray("bytes=-100") << 206 << 199900LL << 199999LL;
        // HEAD of a range keeps the 206 status and range headers but sends no body.
        QTest::newRow("head of a range") << QByteArray("HEAD") << QByteArray("bytes=10-19") << 206 << 10LL << 19LL;
        // first and last are unused here; only the 416 and its content-range are checked.
        QTest::newRow("past the end") << QByteArray("GET") << QByteArray("bytes=200000-") << 416 << 0LL << -1LL;
    }

    void servesFileRangesToTheRenderer()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        // The arguments are the address to listen on, port 0 for any free port, and the only
        // address allowed to fetch.
        CastRelay relay(kRenderer, 0, kRenderer);
        QVERIFY(relay.isListening());
        // The source is given as file path, mime, stream maker and subtitle text, followed by the
        // extension for the URL.
        const QUrl url = relay.offer({m_file, "video/x-matroska", {}, {}}, QStringLiteral("mkv"));
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!range.isEmpty())
            headers.push_back({"range", range});
        const RawReply reply = rawFetch(kRenderer, url, method, headers);
        QCOMPARE(reply.status, status);
        if (status == 416) {
            QCOMPARE(reply.headers.value("content-range"), QByteArray("bytes */200000"));
            return;
        }
        // For example, "tail" gives 199999 - 199900 + 1 = 100 bytes.
        const qint64 length = last - first + 1;
        QCOMPARE(reply.headers.value("content-length").toLongLong(), length);
        // HEAD reports the same length but carries an empty body.
        QCOMPARE(reply.body, method == "HEAD" ? QByteArray() : m_bytes.mid(first, length));
        QCOMPARE(reply.headers.value("content-type"), QByteArray("video/x-matroska"));
        QCOMPARE(reply.headers.value("transfermode.dlna.org"), QByteArray("Streaming"));
        // OP=01 advertises byte seeking, which this file can offer because its length is known.
        QVERIFY(reply.headers.value("contentfeatures.dlna.org").contains("DLNA.ORG_OP=01"));
        QCOMPARE(reply.headers.value("accept-ranges"), QByteArray("bytes"));
        if (status == 206) {
            const QByteArray expected = "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + "/200000";
            QCOMPARE(reply.headers.value("content-range"), expected);
        }
    }

    // Everything but the renderer asking for the current offer's own path gets 404.
    void refusesEveryoneElse()
    {
        CastRelay relay(kRenderer, 0, kRenderer);
        // The fourth field is SRT text, which makes subtitleUrl() non-empty for this offer.
        const QUrl first = relay.offer({m_file, "video/x-matroska", {}, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n"},
                                       QStringLiteral("mkv"));
        const QUrl subtitle = relay.subtitleUrl();
        QCOMPARE(rawFetch(kRenderer, first).status, 200);
        QCOMPARE(rawFetch(kRenderer, subtitle).status, 200);

        // The token is the first path segment and must be long enough not to be guessed.
        const QString token = first.path().section(u'/', 1, 1);
        QVERIFY2(token.size() >= 32, qPrintable(token));  // at least 128 bits
        QUrl wrongToken = first;
        // Every occurrence of the token's first character in the path is swapped between 0 and 1
        // or set to 0. The token then no longer matches.
        wrongToken.setPath(first.path().replace(token.left(1), token.left(1) == u'0' ? QStringLiteral("1") : QStringLiteral("0")));
        QUrl otherName = first;
        // The right token with a ".." segment must not reach any other path.
        otherName.setPath(u'/' + token + QStringLiteral("/../media.mkv"));
        QUrl root = first;
        root.setPath(QStringLiteral("/"));
        QUrl tokenOnly = first;
        tokenOnly.setPath(u'/' + token);

        // Each refusal must be logged; QTest fails the test if an ignored message never arrives.
        for (const QUrl &url : {wrongToken, otherName, root, tokenOnly}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cast relay refused")));
            QCOMPARE(rawFetch(kRenderer, url).status, 404);
        }
        for (const QUrl &url : {first, subtitle}) {
            // The right paths from the wrong address are refused. The log names the source
            // address.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cast relay refused .* from 127.0.0.2")));
            const RawReply fromStranger = rawFetch(kStranger, url);
            QCOMPARE(fromStranger.status, 404);
            // The refusal body stays short and carries none of the file.
            QVERIFY(fromStranger.body.size() < 100);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cast relay refused")));
        // Only GET and HEAD are served, even to the renderer on the live path.
        QCOMPARE(rawFetch(kRenderer, first, "POST").status, 404);

        // A new offer retires the old path; a withdrawn one answers nothing.
        const QUrl second = relay.offer({m_file, "video/x-matroska", {}, {}}, QStringLiteral("mkv"));
        // Each offer gets a fresh path. An offer without subtitle text also clears the subtitle
        // URL.
        QVERIFY(second != first);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cast relay refused")));
        QCOMPARE(rawFetch(kRenderer, first).status, 404);
        QVERIFY(relay.subtitleUrl().isEmpty());
        QCOMPARE(rawFetch(kRenderer, second, "HEAD").status, 200);
        // After withdrawal even the current path answers 404.
        relay.withdraw();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cast relay refused")));
        QCOMPARE(rawFetch(kRenderer, second).status, 404);
    }

    // Bound to the one interface address: another local address has no listener at all.
    void listensOnOneAddressOnly()
    {
        CastRelay relay(kRenderer, 0, kStranger);
        QVERIFY(relay.isListening());
        const QUrl url = relay.offer({m_file, "video/x-matroska", {}, {}}, QStringLiteral("mkv"));
        QUrl elsewhere = url;
        elsewhere.setHost(kStranger.toString());
        QCOMPARE(rawFetch(kStranger, elsewhere).status, 0);
        // The stranger is now the renderer, so its request is served.
        QCOMPARE(rawFetch(kStranger, url, "HEAD").status, 200);

        QTest::ignoreMessage(QtWarningMsg, "cast relay refuses to listen on every interface");
        // A wildcard listen address is refused with the warning above, and the relay does not
        // listen.
        CastRelay everywhere(QHostAddress::Any, 0, kRenderer);
        QVERIFY(!everywhere.isListening());
        QCOMPARE(localAddressToward(kRenderer), kRenderer);
        // An IPv4-mapped IPv6 target is answered with the plain IPv4 address.
        QCOMPARE(localAddressToward(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))), kRenderer);
        QCOMPARE(localAddressToward(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHostIPv6));
        QCOMPARE(deviceAddress(QUrl(QStringLiteral("http://10.1.2.3:49494/d.xml"))), QHostAddress(QStringLiteral("10.1.2.3")));
        // Only a literal IP in the host gives a device address; a host name gives nullopt.
        QCOMPARE(deviceAddress(QUrl(QStringLiteral("http://tv.local/d.xml"))), std::nullopt);
    }

    // A stream made as it goes: no length, the body ends with the connection, and its maker
    // never runs further ahead of the renderer than the pipe's bound.
    void streamsThroughABoundedPipe()
    {
        CastRelay relay(kRenderer, 0, kRenderer);
        auto written = std::make_shared<std::atomic<qint64>>(0);
        const qsizetype bound = 64 * 1024;
        // The maker stores each new pipe here so its state can be checked after the reader leaves.
        std::shared_ptr<BoundedPipe> lastPipe;
        // Captured by reference, so setting it later changes the length of the next stream made.
        qint64 total = 300000;
        // No file path: the maker is called to make a new stream for each fetch, which is why
        // lastPipe follows the second fetch.
        const QUrl url = relay.offer({{}, "video/mp2t", [&] {
                                          RelayStream stream = patternStream(total, bound, written);
                                          lastPipe = stream.pipe;
                                          return stream;
                                      }, {}},
                                     QStringLiteral("ts"));
        const RawReply whole = rawFetch(kRenderer, url);
        QCOMPARE(whole.status, 200);
        // An unknown length means no content-length and no byte-seek flag. The body ends when the
        // connection closes.
        QVERIFY(!whole.headers.contains("content-length"));
        QVERIFY(!whole.headers.value("contentfeatures.dlna.org").contains("DLNA.ORG_OP=01"));
        // All 300000 bytes arrive, 30 pieces of 10000.
        QCOMPARE(whole.body.size(), total);
        QCOMPARE(whole.body.left(10000), pattern(10000));

        // An endless stream, read a little: the maker waits, then stops when the reader leaves.
        *written = 0;
        // A stream that never finishes by itself.
        total = std::numeric_limits<qint64>::max();
        // The last argument makes the client leave after 20000 bytes.
        const RawReply part = rawFetch(kRenderer, url, "GET", {}, 20000);
        QCOMPARE(part.body.size(), 20000);
        QVERIFY(TestEnv::waitFor([&] { return lastPipe->closed(); }));
        // The writer never got further ahead than the 64 KiB bound.
        QVERIFY(lastPipe->highWater() <= bound);
        // An unchanged count 100 ms later shows the writer stopped rather than kept filling the
        // pipe.
        const qint64 stoppedAt = *written;
        QTest::qWait(100);
        QCOMPARE(qint64(*written), stoppedAt);
    }
};

KETRA_TEST_MAIN(TestCastRelay, .coreOnly = true)

#include "test_cast_relay.moc"
