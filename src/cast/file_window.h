#pragma once
#include "cast/byte_range.h"

#include <QFile>
#include <QIODevice>

/// A read-only device over one byte range of a file: the body of a ranged answer, whose size
/// is the range's length.
class FileWindow : public QIODevice
{
public:
    FileWindow(const QString &path, ByteRange range);

    /// Opens the file and moves to the range's start; false when either fails.
    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] qint64 size() const override { return m_range.length(); }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    ByteRange m_range;
};
