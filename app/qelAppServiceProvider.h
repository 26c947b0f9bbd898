#pragma once
/// \file
/// The process-wide application service provider: the program's file name and name, its
/// standard folders derived from the folder of its own file, and the application INI file.

#include <memory>
#include <string>

#include "platform/rtl/ClassRef.h"

class TIniFile;
class TqelAppServiceProvider;

/// Class reference of providers: creates any descendant through its descriptor (the virtual
/// constructor).
using TqelAppServiceProviderClass = TClassRef<TqelAppServiceProvider>;

/// The application service provider: the program's name, its folders and the application INI file.
/// Setting AppExeName derives everything else; nothing here raises except the INI file's reading
/// (EIniFileError for a file saved as UTF-16).
class TqelAppServiceProvider : public TObject {
 public:
  QEL_DECLARE_CLASS(TqelAppServiceProviderClass)

  /// No folders, no INI file; AppConfigFileName is "AppConfig.ini".
  TqelAppServiceProvider();
  /// @{
  /// Frees the INI file object.
  ~TqelAppServiceProvider() override;
  TqelAppServiceProvider(const TqelAppServiceProvider&) = delete;
  TqelAppServiceProvider& operator=(const TqelAppServiceProvider&) = delete;
  /// @}

  /// Stores the program's full file name, derives AppName and sets BinPath to its folder.
  virtual void SetAppExeName(const std::string& AValue);
  /// Stores the folder of the program and derives ProgPath, DataPath, CfgPath and RptPath.
  virtual void SetBinPath(const std::string& AValue);
  /// Store the value only.
  virtual void SetProgPath(const std::string& AValue);
  /// @{
  /// Stores the configuration folder and opens AppConfigFileName in it (replacing the INI file
  /// object); the file need not exist.
  virtual void SetCfgPath(const std::string& AValue);
  virtual void SetDataPath(const std::string& AValue);
  virtual void SetRptPath(const std::string& AValue);
  /// @}

  /// The program's file name without folder and extension.
  const std::string& AppName() const { return FAppName; }
  /// The program's full file name.
  const std::string& AppExeName() const { return FAppExeName; }
  /// The folder of the program's file.
  const std::string& BinPath() const { return FBinPath; }
  /// The installation folder above BinPath.
  const std::string& ProgPath() const { return FProgPath; }
  /// The configuration folder ("Config" below ProgPath).
  const std::string& CfgPath() const { return FCfgPath; }
  /// The data folder ("Data" below ProgPath).
  const std::string& DataPath() const { return FDataPath; }
  /// The report folder ("Report" below CfgPath).
  const std::string& RptPath() const { return FRptPath; }
  /// The opened application INI file, or null before the configuration folder is first set.
  TIniFile* AppConfig() const { return FAppConfig.get(); }
  /// The application INI file's name within CfgPath, "AppConfig.ini" unless set.
  const std::string& AppConfigFileName() const { return FAppConfigFileName; }
  /// Takes effect at the next change of CfgPath.
  void SetAppConfigFileName(const std::string& AValue) { FAppConfigFileName = AValue; }

  /// The data objects' trace settings: whether every data object writes its statements to the
  /// trace file, and that file's full name. This provider keeps no trace (false, empty name); a
  /// provider for database programs overrides both with its settings.
  virtual bool DOTraceEnabled() const { return false; }
  /// The full name of the trace file; empty when none is configured.
  virtual std::string DOTraceFileName() const { return std::string(); }

 private:
  std::unique_ptr<TIniFile> FAppConfig;
  std::string FAppExeName;
  std::string FAppName;
  std::string FBinPath;
  std::string FProgPath;
  std::string FCfgPath;
  std::string FRptPath;
  std::string FDataPath;
  std::string FAppConfigFileName;
};

/// The registered provider, or null.
TqelAppServiceProvider* AppServiceProvider();
/// Frees the registered provider (its reference cleared first), then registers AProvider (which
/// may be null). The registration owns the provider; one still registered is freed at process
/// end.
void RegisterAppServiceProvider(std::unique_ptr<TqelAppServiceProvider> AProvider);
