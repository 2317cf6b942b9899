#pragma once

/// Records the view's errors and warnings (QML) as non-fatal errors, printed in the usual form.
void installErrorHooks();
