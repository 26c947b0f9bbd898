#include "foundation/qelFileUtil.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/OS.h"

std::string ExtractParentPath(const std::string& AText, const TSysCharSet& ADelimiters) {
  // Byte offsets of the end of the text without trailing delimiters, and just past the last
  // delimiter before that end; scanned by code points so multi-byte characters stay whole.
  size_t end = 0;
  size_t afterLastDelim = std::string::npos;
  size_t afterDelimInRun = std::string::npos;  // last delimiter seen before the current end
  for (size_t i = 0; i < AText.size();) {
    char32_t c = Utf8Next(AText, i);
    if (ADelimiters.Contains(c)) {
      afterDelimInRun = i;
    } else {
      end = i;
      afterLastDelim = afterDelimInRun;
    }
  }
  if (afterLastDelim == std::string::npos) return AText.substr(0, end);
  return AText.substr(0, afterLastDelim);
}

std::string AppendBackslash(const std::string& AText) {
  return IncludeTrailingChar(AText, U'/');
}

std::string FileNameWithoutExt(const std::string& APath) {
  std::string name = ExtractFileName(APath);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsUNCPath(const std::string& APath) {
  return APath.size() >= 3 && APath[0] == '\\' && APath[1] == '\\';
}

void CreatePath(const std::string& APath, unsigned AMode) {
  const TSysCharSet delims{U'/'};
  int count = StrWordCount(APath, delims);
  if (count < 1) return;
  std::string folder = (!APath.empty() && APath[0] == PathDelim) ? "/" : "";
  folder += StrExtractWord(1, APath, delims);
  for (int i = 1; i <= count; ++i) {
    // Someone else may create the folder between the test and our attempt; that is success.
    if (!DirectoryExists(folder) && !CreateDir(folder, AMode) && !DirectoryExists(folder))
      throw Exception("CreatePath: Kann Verzeichnis '" + folder + "' nicht anlegen");
    if (i < count) folder += "/" + StrExtractWord(i + 1, APath, delims);
  }
}

void CreatePrivatePath(const std::string& ABase, const std::string& ASubPath) {
  const TSysCharSet delims{U'/'};
  std::string folder = ABase;
  for (int i = 1, count = StrWordCount(ASubPath, delims); i <= count; ++i) {
    folder = AppendBackslash(folder) + StrExtractWord(i, ASubPath, delims);
    // A level someone else created or replaced by a link could let them read the traces or
    // redirect them; it is refused, never used.
    try {
      ForcePrivateDirectory(folder);
    } catch (const EInOutError& e) {
      throw Exception("CreatePath: " + e.Message());
    }
  }
}

void CreateUserTempPath(const std::string& AFolder) {
  const std::string system = GetTempDirectory();
  const std::string user = GetUserTempDirectory();
  const std::string folder = AppendBackslash(AFolder);
  if (folder.compare(0, user.size(), user) != 0)
    throw Exception("CreatePath: Verzeichnis '" + AFolder +
                    "' liegt nicht im temporären Verzeichnis des Benutzers");
  // The user's folder below a shared one is made private first; a TMPDIR the user chose is
  // left as it is.
  if (user != system) {
    try {
      ForcePrivateDirectory(user.substr(0, user.size() - 1));
    } catch (const EInOutError& e) {
      throw Exception("CreatePath: " + e.Message());
    }
  }
  CreatePrivatePath(user, folder.substr(user.size()));
}
