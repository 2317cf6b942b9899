/*
 * Exposes to QML the seconds left on the catalogue client's request gate, and a line of text built
 * from them, re-emitting the gate's change signal as changed.
 */
#include "catalogue/catalogue_busy.h"
#include "catalogue/catalogue_client.h"
#include "net/request_gate.h"

CatalogueBusy *CatalogueBusy::create(QQmlEngine *, QJSEngine *)
{
    return new CatalogueBusy;
}

CatalogueBusy::CatalogueBusy(QObject *parent)
    : QObject(parent)
{
    // With no catalogue client there is no gate, so retryInSeconds stays 0. The QPointer becomes
    // null if the gate is deleted, and then retryInSeconds is 0 too.
    if (auto *client = qobject_cast<CatalogueClient *>(GraphQLClient::instance())) {
        m_gate = client->gate();
        connect(m_gate, &RequestGate::retryInSecondsChanged, this, &CatalogueBusy::changed);
    }
}

int CatalogueBusy::retryInSeconds() const
{
    return m_gate ? m_gate->retryInSeconds() : 0;
}

QString CatalogueBusy::text() const
{
    const int seconds = retryInSeconds();
    return seconds > 0 ? QStringLiteral("AniList is busy, retrying in %1 s").arg(seconds) : QString();
}
