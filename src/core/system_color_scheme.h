#pragma once
#include <QObject>
#include <QDBusVariant>
#include <QVariant>

/// The desktop's light or dark preference, read from the XDG desktop portal and followed while
/// running; light when there is no portal.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);
    [[nodiscard]] bool prefersDark() const { return m_dark; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void apply(const QVariant &value);
    bool m_dark = false;
};
