#pragma once

/// Runs the application: settings, start-up steps in the guarded context, then the event loop.
/// Answers the process's exit status (2 when the settings cannot be read).
int runKetra(int argc, char **argv);
