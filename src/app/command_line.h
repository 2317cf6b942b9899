#pragma once
#include <QStringList>
#include <optional>

class QCoreApplication;

/// Checks the command line: `--config FILE`, `--scan-library`, `--help`, `--version` and an optional ketra:// link.
/// Prints the help or the version and answers the exit status when the run ends there.
[[nodiscard]] std::optional<int> handleCommandLine(const QCoreApplication &app);
/// Whether the command line asks only for text (help or version), which needs no display.
[[nodiscard]] bool asksOnlyForText(int argc, char **argv);
