#pragma once
#include "support/local_server.h"
#include "support/secret_service.h"
#include "support/test_env.h"
#include "support/services_http.h"

#include <QJsonObject>
#include <QUrl>
#include <memory>

class AnilistAccount;

/// What the account tests stand on: ketra-services, settings that send the AniList sign-in to
/// them, the process-wide instances, and the account, whose browser is caught in `m_browserAt`
/// instead of opened. A test class derives from it beside QObject and runs by `KETRA_TEST_MAIN` with `.keyring = true`.
class AccountTestBase
{
protected:
    /// Starts the services, applies the settings, makes the instances and takes the account;
    /// false (with a warning) when the services, or the keyring when `needKeyring`, are not running.
    [[nodiscard]] bool setUp(bool needKeyring = true);
    /// The test settings with the AniList sign-in's, `extra` over them.
    void settings(const QJsonObject &extra = {}) const;
    /// A fresh token that the services accept.
    [[nodiscard]] QByteArray issueToken() const;
    /// Whether the account took `token`.
    [[nodiscard]] bool signInWith(const QByteArray &token) const;
    /// Signs in with a fresh token.
    [[nodiscard]] bool signIn() const { return signInWith(issueToken()); }
    /// The account's token as the keyring holds it ("" when none).
    [[nodiscard]] static QString keyringToken();

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<ServicesHttp> m_http;
    AnilistAccount *m_account = nullptr;
    QUrl m_browserAt;
};
