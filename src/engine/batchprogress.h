#pragma once
#include <QString>

// The window's title during a batch: "ZarvoGUI 1.4 — 2/5 · 42%" for file 2 of 5 at 42 %.
QString BatchTitle(const QString& caption, int fileNumber, int fileCount, int percent);

// How much of the whole batch is done, 0 to 1, with filesBefore files finished and the
// current one at percent.
double BatchFraction(int filesBefore, int fileCount, int percent);
