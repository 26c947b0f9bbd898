#pragma once
/// \file
/// Path helpers. On this platform the path delimiter is "/"; ExtractParentPath takes its
/// delimiters as an argument, so other conventions (the backslash) can be handled as well.

#include <string>

#include "foundation/qelString.h"

/// The native path delimiter.
inline constexpr char PathDelim = '/';

/// The parent folder of AText: trailing delimiters removed, then the text up to and including
/// the last remaining delimiter; without a remaining delimiter, the text without its trailing
/// delimiters ("/a/b/" and "/a/b" give "/a/"; "C:\" gives "C:" over the backslash).
std::string ExtractParentPath(const std::string& AText,
                              const TSysCharSet& ADelimiters = TSysCharSet{U'/'});
/// AText with the path delimiter "/" appended unless empty or already ending with it.
std::string AppendBackslash(const std::string& AText);
/// The file-name part of APath without its last extension (the part from the last dot).
std::string FileNameWithoutExt(const std::string& APath);
/// True for a text of at least three characters whose first two are backslashes.
bool IsUNCPath(const std::string& APath);
/// Creates every missing folder of APath (an absolute path starts at the root, a relative one at
/// the current folder) with mode AMode less the umask; existing folders are left alone. Raises
/// Exception "CreatePath: Kann Verzeichnis '<folder>' nicht anlegen"; folders created before the
/// failure stay.
void CreatePath(const std::string& APath, unsigned AMode = 0777);
/// Creates every missing level of ASubPath below the existing folder ABase with mode 0700, for
/// folders that other users of a shared ABase must neither read nor plant. Every level below
/// ABase, created or found, must be a folder of the running user that is no symbolic link and
/// that neither group nor others may write to (ForcePrivateDirectory); else raises Exception
/// "CreatePath: Verzeichnis '<level>' wird nicht verwendet: <why>" naming that level (and its
/// owner when it is another user's), or "CreatePath: Verzeichnis '<level>' kann nicht angelegt
/// werden: <reason>". ABase itself is trusted as it is.
void CreatePrivatePath(const std::string& ABase, const std::string& ASubPath);
/// Creates the folder AFolder below the user's temporary folder (GetTempFolder): that folder
/// first when it is the private one below a shared system folder, then every missing level as
/// CreatePrivatePath does. Raises as CreatePrivatePath, and Exception "CreatePath: Verzeichnis
/// '<AFolder>' liegt nicht im temporären Verzeichnis des Benutzers" for a folder elsewhere.
void CreateUserTempPath(const std::string& AFolder);
