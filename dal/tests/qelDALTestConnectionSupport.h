#pragma once
// A connection class and a query class for the tests of the connection layer. The connection
// records which of its steps ran and can be told to fail the transaction steps; the query
// wraps an in-memory client dataset.

#include <memory>
#include <string>
#include <vector>

#include "dal/qelDALConnection.h"
#include "dal/qelDALQuery.h"

// Type id under which TqelDALTestConnection is registered (and looked up in other cases).
inline constexpr const char* cTestConnectionTypeID = "Test-DAL";
// A second id, registered for TqelDALTestConnectionB.
inline constexpr const char* cTestConnectionTypeIDB = "Test-DAL-B";

// Registers the test classes once per process: "Test-DAL" with TqelDALTestConnection, then
// "Test-DAL" again with TqelDALTestConnectionB (must not win), then "Test-DAL-B".
void RegisterTestConnections();

class TqelDALTestQuery : public TqelDALQuery {
 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)
  explicit TqelDALTestQuery(TCreateKey AKey) : TqelDALQuery(AKey) {}

  int RecordCount() const override;
  bool Active() const override;
  void SetActive(bool AValue) override;
  std::string SQL() const override { return FSQL; }
  void SetSQL(const std::string& AValue) override { FSQL = AValue; }

  // The connection that bound this query, or null.
  const TqelDALConnection* BoundTo() const { return FBoundTo; }
  void SetBoundTo(const TqelDALConnection* AValue) { FBoundTo = AValue; }
  // The SQL texts run by Execute, in order.
  const std::vector<std::string>& Executed() const { return FExecuted; }

 protected:
  void SQLExecute() override { FExecuted.push_back(FSQL); }
  std::unique_ptr<TDataSet> DataSetCreate() override;

 private:
  std::string FSQL;
  const TqelDALConnection* FBoundTo = nullptr;
  std::vector<std::string> FExecuted;
};

class TqelDALTestConnection : public TqelDALConnection {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  TqelDALTestConnection(TCreateKey AKey, TObject* AOwner);
  ~TqelDALTestConnection() override;

  using TqelDALConnection::Owner;

  // Number of instances alive in the process.
  static int LiveCount();

  // Steps run so far, e.g. "ComponentsCreate", "KeepConnectionApply(true)", "TranStartExecute".
  std::vector<std::string> Log;
  // Makes the named database step raise Exception("<step> failed").
  bool FailTranStart = false;
  bool FailTranCommit = false;
  bool FailTranRollback = false;
  // The exception handed to the last TranRollbackExecute.
  std::exception_ptr LastOrigException;

  const TqelDALQueryClass* DAOClass() const override;
  bool IsSupportedSequence() const override { return false; }
  bool IsSupportedIentityAfterInsert() const override { return false; }
  bool IsSupportedTempTable() const override { return false; }
  bool ActualKeepConnection() const override { return FLiveKeepConnection; }
  void Open() override { Log.push_back("Open"); }
  void Close() override { Log.push_back("Close"); }
  std::string CVBoole(bool a_bValue) override { return a_bValue ? "1" : "0"; }
  std::string CVDate(double a_dtDate) override;
  std::string CVDateTime(double a_dtDate) override;
  std::string CVFloat(double a_nValue) override;

 protected:
  void ComponentsCreate() override;
  void InternalQueryCreate() override;
  // Reads "SQLDialect" as a number when present (raises EConvertError otherwise).
  void ParametersApply() override;
  void TranStartExecute() override;
  void TranCommitExecute() override;
  void TranRollbackExecute(std::exception_ptr aOrigException) override;
  void DAOQueryBind(TqelDALQuery& AQuery) override;
  bool DatabaseExistsExecute(const std::string& ADatabaseName) override;
  void DatabaseCreateExecute(const std::string& ADatabaseName) override;
  void DatabaseDropExecute(const std::string& ADatabaseName) override;
  void KeepConnectionApply(bool AValue) override;

 private:
  bool FLiveKeepConnection = false;
};

// A second concrete class, to tell registrations apart.
class TqelDALTestConnectionB : public TqelDALTestConnection {
 public:
  QEL_DECLARE_CLASS(TqelDALConnectionClass)
  using TqelDALTestConnection::TqelDALTestConnection;
};
