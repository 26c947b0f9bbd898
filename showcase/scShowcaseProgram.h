#pragma once
/// \file
/// The demo program's run: start-up through its data module, tracing on, the main window and the
/// message loop; or, with "--screenshots DIR", one picture of the main window per page and one
/// of the object edit form instead of the message loop.

#include <iosfwd>
#include <string>
#include <vector>

class TfrmLibFormMain;

/// Runs the program with its arguments (without the program name) inside a running
/// QApplication; returns the exit code: 0 on success, 1 when start-up or a page failed, 2 for a
/// wrong call. Raises nothing.
int ShowcaseRun(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr);

/// Brings every page of AMain's container to the front once, left to right, and saves a PNG of
/// the whole window after each into ADir (created when missing), named "<n>-<page caption>.png";
/// then opens the edit form of the object list's focused row, saves a PNG of it named
/// "<pages + 1>-Objekt-bearbeiten.png" and cancels it. Returns the files' full names in that
/// order. Raises Exception when a file cannot be written or the edit form did not show, and
/// what opening the edit form raises.
std::vector<std::string> ShowcaseSaveScreenshots(TfrmLibFormMain& AMain, const std::string& ADir);
