#pragma once

/// libmpv, opened on first use rather than linked at start.
namespace MpvLibrary {
/// Opens the library if it is not open yet; false when it cannot be found.
bool load();
}
