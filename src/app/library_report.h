#pragma once

class QCoreApplication;

/// Whether the command line asks for the library report (`--scan-library`), which needs no display.
[[nodiscard]] bool asksForLibraryReport(int argc, char **argv);

/// Scans the library folders, matches their series as the application does (with its stores), and
/// prints one JSON object a file on stdout. Answers the exit status: 2 for an unreadable settings file.
[[nodiscard]] int runLibraryReport(const QCoreApplication &app);
