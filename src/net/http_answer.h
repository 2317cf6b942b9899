#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

/// How one HTTP exchange ended: a status with its body, or no answer and why.
struct HttpAnswer {
    /// The HTTP status; 0 when there was no answer (network failure, timeout, answer too large).
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    /// Why there is no answer ("Answer too large", "Timed out", the network's own text).
    QString failure;
    /// The answer's headers as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;

    [[nodiscard]] bool answered() const { return status != 0; }
    /// The value of header `name` (compared without regard to case); empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};
