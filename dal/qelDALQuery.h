#pragma once
/// \file
/// The abstract query: one platform dataset holding SQL text that is either opened (rows) or
/// executed (no rows). Back-ends derive from it; the connection that created a query binds it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/qelExceptions.h"
#include "platform/rtl/ClassRef.h"
#include "platform/rtl/Variant.h"

class TDataSet;
class TqelDALConnection;
class TqelDALQuery;

/// Class reference of query classes; each back-end has one.
using TqelDALQueryClass = TClassRef<TqelDALQuery>;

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
  /// Opens the result (Active := true); database errors propagate.
  void Open();
  /// Closes the result (Active := false). Rows not read yet are not fetched: the engine's cursor
  /// is closed, and a statement still producing rows is stopped where the back-end needs that.
  void Close();
  /// Runs the SQL text as a statement without a result; database errors propagate.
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
  /// AStatement through the connection's RunStatement, or directly.
  void Run(const std::function<void()>& AStatement);
  std::unique_ptr<TDataSet> FDataSet;
  std::weak_ptr<TqelDALConnection> FConnection;
  /// @}
};
