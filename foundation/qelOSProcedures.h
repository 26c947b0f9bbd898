#pragma once
/// \file
/// Operating-system services the library asks for.

#include <string>

/// The user's own folder for temporary files with its trailing "/" (GetUserTempDirectory):
/// $TMPDIR when that is a folder of the user that neither group nor others may write to, else
/// "qel-<uid>/" below $TMPDIR or /tmp, which every user of the machine may share. Only names the
/// folder; CreateUserTempPath creates it.
std::string GetTempFolder();
