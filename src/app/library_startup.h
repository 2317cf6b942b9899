#pragma once

/// Makes the application's local library over its store in the data dir, hands its files to the
/// player as the "Local" source, and starts the first scan of its folders (off the GUI thread).
void openLibrary();
