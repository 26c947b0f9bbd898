#pragma once
/// \file
/// Loads a data object's rows on a worker thread: the worker refreshes the data object and moves
/// its rows, part by part, into tables that the GUI thread takes over while the load runs. The
/// first part is small, so a list shows its first screen as soon as the first rows came.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TqelDataObject;
class TqelMemTable;

/// Loads the rows of one data object on a worker thread (see the file comment); failures of the
/// worker are kept for Error, never raised in it.
class TqelListLoader {
 public:
  /// @{
  /// Rows per part: the first part fills about one screen; the others are large enough that
  /// handing them over costs little per row and small enough that the GUI thread takes one in a
  /// few milliseconds.
  static constexpr size_t kFirstPart = 64;
  static constexpr size_t kPart = 4096;
  /// @}
  /// Parts waiting to be taken at most: a worker ahead of the GUI thread waits, so a load
  /// never holds much of a large result beside the rows the list has already.
  static constexpr size_t kMaxWaitingParts = 16;

  /// Starts the worker. Until the load ends (Finished, Stop or destruction) the worker owns
  /// ADataObject and its connection: the connection stops the load first when another thread
  /// runs a statement on it.
  /// AOnProgress, when given, is called on the worker thread after each part and at the end, so
  /// that the owner can take the rows at once instead of at its next poll.
  explicit TqelListLoader(TqelDataObject& ADataObject, std::function<void()> AOnProgress = nullptr);
  /// @{
  /// Stops the load.
  ~TqelListLoader();
  TqelListLoader(const TqelListLoader&) = delete;
  TqelListLoader& operator=(const TqelListLoader&) = delete;
  /// @}

  /// Takes the parts that arrived since the last call, oldest first (the caller owns them).
  std::vector<std::unique_ptr<TqelMemTable>> TakeParts();
  /// Takes the oldest part that arrived, or null when none waits.
  std::unique_ptr<TqelMemTable> TakePart();
  /// Whether the worker is done; the parts taken after that are the last.
  bool Finished() const;
  /// Whether the worker delivered every row of the result (it was neither stopped nor failed).
  bool Complete() const;
  /// What failed in the worker, null when nothing did or the load was stopped.
  std::exception_ptr Error() const;
  /// Ends the load: the worker stops after its current part, a statement still waiting for its
  /// first row is cancelled, and the thread is joined. Rows moved so far stay to be taken; an
  /// error raised by the stop is none. Called again, nothing happens.
  void Stop();

 private:
  struct TWork;
  /// Shared with the connection's stop hook, which another thread may call while this loader
  /// goes away.
  std::shared_ptr<TWork> FWork;
};
