#pragma once
// Operating-system services the library asks for.

#include <string>

// The user's own folder for temporary files with its trailing "/": $TMPDIR when that is a
// folder of the user closed to others, else "qel-<uid>/" below $TMPDIR or /tmp, which may be
// shared by every user of the machine. Only names the folder; CreateUserTempPath creates it.
std::string GetTempFolder();
