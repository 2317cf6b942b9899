#pragma once
#include "demo_lists.h"
#include "service_host.h"

/// AniList's sign-in pages: "/api/v2/oauth/authorize" (a form whose "Authorize" sends the browser
/// to the client's redirect with "#access_token=…") and "/api/v2/oauth/pin" (shows the token for
/// pasting). Clients are registered by "/test/anilist/client?id=ID&redirect=URL"; without a
/// registration a client's redirect is the pin page. "/test/anilist/token" hands a test a token
/// directly, "/test/anilist/revoke" forgets every token and "/test/anilist/list?count=N" fills the
/// viewer's list.
void registerAccountPages(ServiceHost &host, DemoAccounts &accounts);
