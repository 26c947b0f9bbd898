#pragma once
/// \file
/// The demo program's data module: the demo start-up, and a sample database that does not exist
/// yet is created from the scripts of the configuration folder (with a progress dialog) before
/// the main connection opens it.

#include <string>

#include "appdb/dmMain.h"

/// The demo program's data module (see the file comment).
class TmodShowcaseMain : public TdmMain {
 public:
  /// ACfgPath: a configuration folder to use instead of the one derived from the program's
  /// file name (tests); empty for the derived one.
  explicit TmodShowcaseMain(std::string ACfgPath = std::string());

 protected:
  bool StartupRun() override;
  /// The inherited step (the test database becomes the active one), then that database is
  /// created when it does not exist. Raises EqelCreateDatabase when creating it fails.
  void MainConnectionPrepare() override;

 private:
  std::string FCfgPath;
};
