#pragma once
// Operating-system services the library asks for.

#include <string>

// The folder for temporary files with its trailing "/": $TMPDIR when set, else /tmp/.
std::string GetTempFolder();
