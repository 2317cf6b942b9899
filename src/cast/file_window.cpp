/*
 * Exposes one byte range of a file as a read-only, unbuffered QIODevice whose positions count from
 * the range's start and which reads nothing past the range's last byte.
 */
#include "cast/file_window.h"

FileWindow::FileWindow(const QString &path, ByteRange range)
    : m_file(path)
    , m_range(range)
{
}

bool FileWindow::open(OpenMode mode)
{
    if (mode != ReadOnly || !m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_range.first))
        return false;
    // Unbuffered, so the file's own position always matches what readData has returned.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void FileWindow::close()
{
    m_file.close();
    QIODevice::close();
}

bool FileWindow::seek(qint64 pos)
{
    // pos is relative to the window; pos equal to size() is allowed and marks the end.
    if (pos < 0 || pos > size() || !m_file.seek(m_range.first + pos))
        return false;
    return QIODevice::seek(pos);
}

qint64 FileWindow::readData(char *data, qint64 maxSize)
{
    // The range's last byte is inclusive: for range 100 to 199 with the file at 150, 50 bytes are
    // left.
    const qint64 left = m_range.last + 1 - m_file.pos();
    if (left <= 0)
        return 0;
    return m_file.read(data, qMin(maxSize, left));
}
