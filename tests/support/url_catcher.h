#pragma once
#include <QObject>
#include <QUrl>
#include <functional>

/// Takes the desktop's http and https addresses while it lives, instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    /// `onUrl`, when given, sees each address as it is opened.
    explicit UrlCatcher(std::function<void(const QUrl &)> onUrl = {});
    ~UrlCatcher() override;

    /// The address opened last; empty before the first.
    QUrl last;
    /// Every address opened, in order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);

private:
    std::function<void(const QUrl &)> m_onUrl;
};
