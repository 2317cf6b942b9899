/*
 * Serves files below the data directory. A requested path is resolved against the directory's
 * canonical path and refused unless it lands on a regular file inside it. The file is then
 * answered whole, or as one byte range when a Range header is present. contentTypeFor picks the
 * type by file suffix, and parseRange turns a "bytes=" header into inclusive offsets clipped to
 * the file.
 */
#include "static_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QByteArray contentTypeFor(const QString &fileName)
{
    static const QList<std::pair<QString, QByteArray>> types = {
        {".m3u8", "application/vnd.apple.mpegurl"}, {".ts", "video/mp2t"},     {".mpd", "application/dash+xml"},
        {".m4s", "video/iso.segment"},              {".mp4", "video/mp4"},      {".vtt", "text/vtt; charset=utf-8"},
        {".png", "image/png"},                      {".jpg", "image/jpeg"},     {".svg", "image/svg+xml"},
        {".html", "text/html; charset=utf-8"},      {".json", "application/json"}, {".xml", "text/xml; charset=utf-8"},
        {".mkv", "video/x-matroska"},
    };
    // Suffixes are tried in order, case-sensitively, so ".PNG" falls through to
    // application/octet-stream.
    for (const auto &[suffix, type] : types) {
        if (fileName.endsWith(suffix))
            return type;
    }
    return "application/octet-stream";
}

namespace {
struct Range {
    qint64 start = 0;
    qint64 end = -1;  // inclusive
    bool valid = false;
};

Range parseRange(const QByteArray &header, qint64 size)
{
    // Accepted forms: "bytes=0-99" (the first 100 bytes), "bytes=100-" (to the end) and
    // "bytes=-100" (the last 100); several ranges or other units fail the pattern and stay
    // invalid.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto match = pattern.match(QString::fromLatin1(header).trimmed());
    Range r;
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return r;
    if (match.captured(1).isEmpty()) {
        const qint64 suffix = match.captured(2).toLongLong();
        // A suffix longer than the file starts at 0: with size 50, "bytes=-100" gives 0 to 49.
        r.start = qMax<qint64>(0, size - suffix);
        r.end = size - 1;
    } else {
        r.start = match.captured(1).toLongLong();
        // An end past the file is clipped: with size 50, "bytes=10-999" gives 10 to 49.
        r.end = match.captured(2).isEmpty() ? size - 1 : qMin(match.captured(2).toLongLong(), size - 1);
    }
    // With size 50, "bytes=50-" gives start 50 and end 49, which is invalid and answers 416; every
    // range of an empty file is invalid too.
    r.valid = r.start <= r.end && r.start < size;
    return r;
}
}

ServiceResponse serveStaticFile(const QString &dataDir, const ServiceRequest &request)
{
    const QString root = QDir(dataDir).canonicalPath();
    const QString wanted = QDir::cleanPath(root + QLatin1Char('/') + request.path);
    const QFileInfo info(wanted);
    // canonicalFilePath resolves ".." and symlinks and is empty for a file that does not exist, so
    // both missing files and escapes fail the prefix test; the added "/" stops a sibling directory
    // such as "data2" from matching "data".
    if (root.isEmpty() || !info.canonicalFilePath().startsWith(root + QLatin1Char('/')) || !info.isFile())
        return ServiceResponse::notFound();
    QFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return ServiceResponse::notFound();
    const qint64 size = file.size();
    ServiceResponse response{200, contentTypeFor(info.fileName()), {}, {{"Accept-Ranges", "bytes"}}};
    const QByteArray rangeHeader = request.header("range");
    if (rangeHeader.isEmpty()) {
        response.body = file.readAll();
        return response;
    }
    const Range range = parseRange(rangeHeader, size);
    if (!range.valid) {
        // A 416 carries an empty body and names the file size in an unsatisfied Content-Range.
        response.status = 416;
        response.headers.append({"Content-Range", "bytes */" + QByteArray::number(size)});
        return response;
    }
    file.seek(range.start);
    response.status = 206;
    response.body = file.read(range.end - range.start + 1);
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(range.start) + '-'
                                                  + QByteArray::number(range.end) + '/' + QByteArray::number(size)});
    return response;
}
