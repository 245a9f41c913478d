#pragma once

class QApplication;

namespace Program {
// What lower layers call upward, installed before anything runs: the data
// layer's lock waits, background work and questions, and the main window's
// choice of register.
void installHooks();
// Fonts, translations and application names shared by the program and its tools.
void initApplication(QApplication &app);
// The start-up sequence and the event loop; returns the exit code.
int run(QApplication &app);
} // namespace Program
