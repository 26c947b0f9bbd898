#pragma once
/// \file
/// The abstract query: one platform dataset holding SQL text that is either opened (rows) or
/// executed (no rows). Back-ends derive from it; the connection that created a query binds it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/qelExceptions.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/Variant.h"

class TDataSet;
class TqelDALConnection;
class TqelDALQuery;

/// Class reference of query classes; each back-end has one.
using TqelDALQueryClass = TClassRef<TqelDALQuery>;

/// What a statement may do, as its text tells (TqelDALQuery::StatementKind). A statement whose
/// session the server ends while it runs is run once more only when it is known that nothing
/// of it was committed (TqelDALConnection::RunStatement); the kind tells the back-end what it
/// must find out for that. Ordered: a text of several statements has the greatest kind of them.
enum class TqelDALStatementKind {
  skRead,    ///< select, values, show, explain without analyze: changes nothing
  skChange,  ///< insert, update, delete, merge, with: changes rows, commits nothing by itself
  skOther,   ///< anything else (DDL, call, execute, commit, ...): may change data and commit
};

/// A query of a connection: wraps one platform dataset of the back-end, sets its SQL text, opens it
/// for rows or executes it. Statements run through the connection's RunStatement, so lock conflicts
/// and lost sessions are handled there; a dataset of the wrong class raises EqelDALQuery.
class TqelDALQuery : public TObject {
 protected:
  /// Only Create<T>() can make this key, so no query exists without its dataset.
  class TCreateKey {
    friend class TqelDALQuery;
    TCreateKey() = default;
  };

 public:
  QEL_DECLARE_CLASS(TqelDALQueryClass)

  /// Builds a query of class T (constructor T(TCreateKey)) with its dataset. Construction is
  /// two-phase because a virtual call inside a constructor runs the base's version, never the
  /// descendant's DataSetCreate; the finished object is asked for its dataset afterwards.
  template <class T>
  static std::unique_ptr<T> Create() {
    auto query = std::make_unique<T>(TCreateKey());
    query->CreateDataSet();
    return query;
  }
  /// Factory for the class reference of a concrete query class T.
  template <class T>
  static std::unique_ptr<TqelDALQuery> Make() {
    return Create<T>();
  }

  /// A query without dataset; Create() adds it.
  explicit TqelDALQuery(TCreateKey);
  ~TqelDALQuery() override;
  TqelDALQuery(const TqelDALQuery&) = delete;
  TqelDALQuery& operator=(const TqelDALQuery&) = delete;

  /// The wrapped dataset, owned by the query.
  TDataSet& DataSet() const { return *FDataSet; }

  /// Number of rows of the open result.
  virtual int RecordCount() const = 0;
  /// Whether the result is open.
  virtual bool Active() const = 0;
  /// Rows the last Execute inserted, updated or deleted; -1 when the back-end does not tell.
  /// Base: -1.
  virtual int RowsAffected() const;
  /// Opens or closes the result; database errors propagate.
  virtual void SetActive(bool AValue) = 0;

 protected:
  /// Runs the SQL text without a result.
  virtual void SQLExecute() = 0;
  /// What Execute's SQL text may do. Base: StatementKind(SQL()), its first word.
  virtual TqelDALStatementKind ExecuteKind() const;
  /// Has the database compile the SQL text without running it. Base: raises EqelDALQuery, for
  /// a back-end that offers no such step.
  virtual void SQLPrepare();

 public:
  /// @{
  /// The SQL text.
  virtual std::string SQL() const = 0;
  virtual void SetSQL(const std::string& AValue) = 0;
  /// @}
  /// @{
  /// The values bound to the "?" markers of the SQL text, the first value to the first marker,
  /// for every later Open and Execute; SetSQL clears them. A bound value is no literal in the
  /// text, so a text of any length the column takes can be written. The number of values must
  /// match the markers, and a value the parameter cannot take raises the back-end's error
  /// naming its position, both when the statement runs. Base: holds no values; SetParams takes
  /// the empty list and raises EqelDALQuery for any value, for a back-end that cannot bind.
  virtual const std::vector<Variant>& Params() const;
  virtual void SetParams(std::vector<Variant> AValues);
  /// @}

 protected:
  /// A new, unbound dataset of the class this query wraps.
  virtual std::unique_ptr<TDataSet> DataSetCreate() = 0;

 public:
  /// What the statement ASQL may do, told by its first word, after blanks, comments ("--" to
  /// the end of the line, "/* */" also nested) and opening parentheses: select, values and show
  /// read, so does explain unless analyze follows it (which runs the statement); insert,
  /// update, delete, merge and with (PostgreSQL allows a with that changes data) are skChange;
  /// any other word, or none, is skOther. A function a select calls is not looked into.
  static TqelDALStatementKind StatementKind(std::string_view ASQL);

  /// Opens the result (Active := true); database errors propagate, and a failed open leaves no
  /// result open. A statement that may change data (insert ... returning) runs as Execute's do
  /// when the server ends the session meanwhile.
  void Open();
  /// Closes the result (Active := false). Rows not read yet are not fetched: the engine's cursor
  /// is closed, and a statement still producing rows is stopped where the back-end needs that.
  void Close();
  /// Runs the SQL text as a statement without a result; database errors propagate. When the
  /// server ends the session meanwhile, outside a transaction, the statement runs once more only
  /// when nothing of it was committed; when that cannot be known, EqelDALOutcomeUnknown is
  /// raised (see TqelDALConnection::RunStatement).
  void Execute();
  /// Moves to the next row of the open result (DataSet().Next()), fetching it when needed. A
  /// fetch that the connection's CancelStatement stopped raises EqelDALCancelled; other
  /// failures propagate.
  void Next();
  /// Has the database check the SQL text (syntax, tables, columns) without running it: nothing
  /// is fetched or changed. Database errors propagate; EqelDALQuery when the back-end cannot.
  void Prepare();
  /// Sets SQL to the lines of a text file, each followed by a line break; raises EFOpenError.
  void SQLLoadFromFile(const std::string& AFileName);

  /// The connection that bound this query (DAOQueryInit): Open, Execute and Prepare run through
  /// its RunStatement, which reports lock conflicts and replaces a lost session. A query whose
  /// connection is gone, or that no connection bound, runs its statements directly.
  void SetConnection(std::weak_ptr<TqelDALConnection> AValue) { FConnection = std::move(AValue); }

 private:
  void CreateDataSet();
  /// @{
  /// AStatement, a statement of kind AKind, through the connection's RunStatement, or directly.
  void Run(TqelDALStatementKind AKind, const std::function<void()>& AStatement);
  std::unique_ptr<TDataSet> FDataSet;
  std::weak_ptr<TqelDALConnection> FConnection;
  /// @}
};
