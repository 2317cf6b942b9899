/*
 * Builds the account-test fixture in a fixed order: setUp checks the keyring, starts the services
 * process, points the HTTP client at its base URL, applies the settings, waits for the instances
 * and then takes the account and swaps its browser for one that records the URL. issueToken and
 * signInWith use the HTTP client and the account, so they need setUp to have returned true first.
 */
#include "support/account_test_base.h"
#include "account/anilist_account.h"
#include "app/startup_steps.h"
#include "core/app_config.h"

#include <QCoro/QCoroTask>

bool AccountTestBase::setUp(bool needKeyring)
{
    const PrivateSecretService *keyring = PrivateSecretService::current();
    if (needKeyring && !(keyring && keyring->isRunning())) {
        qWarning("no private Secret Service (dbus-daemon, gnome-keyring-daemon)");
        return false;
    }
    m_services = std::make_unique<ServicesProcess>();
    if (!m_services->isRunning()) {
        qWarning("ketra-services did not start");
        return false;
    }
    m_http = std::make_unique<ServicesHttp>(m_services->baseUrl());
    settings();
    QCoro::waitFor(initInstances());
    m_account = AnilistAccount::instance();
    // Returning true makes the account treat the page as opened, while the test reads the address
    // from m_browserAt.
    m_account->setBrowser([this](const QUrl &url) {
        m_browserAt = url;
        return true;
    });
    return true;
}

void AccountTestBase::settings(const QJsonObject &extra) const
{
    QJsonObject all = TestEnv::settingsFor(m_services->baseUrl());
    all.insert("anilistAuthorizeUrl", m_services->baseUrl() + "/api/v2/oauth/authorize");
    all.insert("anilistClientId", "ketra-test");
    for (auto it = extra.begin(); it != extra.end(); ++it)
        all.insert(it.key(), it.value());
    AppConfig::set(all);
}

QByteArray AccountTestBase::issueToken() const
{
    return m_http->send(QStringLiteral("/test/anilist/token")).body;
}

bool AccountTestBase::signInWith(const QByteArray &token) const
{
    // Only a result holding the bool true counts, so both false and an error string give false.
    return TestEnv::run(m_account->adoptToken(QString::fromUtf8(token))) == std::variant<bool, QString>(true);
}

QString AccountTestBase::keyringToken()
{
    const PrivateSecretService *keyring = PrivateSecretService::current();
    return keyring ? keyring->lookup(QStringLiteral("ketra"), QStringLiteral("anilist-token")) : QString();
}
