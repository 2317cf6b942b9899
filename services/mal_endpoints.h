#pragma once
#include "demo_catalogue.h"
#include "mal_state.h"
#include "service_host.h"

/// MyAnimeList's stand-in under "/mal": the sign-in ("/mal/v1/oauth2/authorize", a form that
/// sends the browser to the redirect with "?code=…&state=…"; "/mal/v1/oauth2/token", which checks
/// the PKCE verifier of the plain method and refreshes), and API v2 ("/mal/v2/users/@me",
/// "/mal/v2/users/@me/animelist" paged by `paging.next`, "/mal/v2/anime/ID" for public reads with
/// X-MAL-CLIENT-ID, "/mal/v2/anime/ID/my_list_status" PATCH and DELETE).
/// Test controls: "/test/mal/fail?status=429&count=N" (the next N API requests fail),
/// "/test/mal/expire" (access tokens end), "/test/mal/revoke" (all tokens end),
/// "/test/mal/list?count=N&unmapped=M" (fills the list), "/test/mal/entries" (the list as held).
void registerMalEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, MalState &state);
