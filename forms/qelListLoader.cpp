#include "forms/qelListLoader.h"

#include <algorithm>
#include <utility>

#include "dal/qelDALConnection.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelMemTable.h"

TqelListLoader::TqelListLoader(TqelDataObject& ADataObject) : FDataObject(&ADataObject) {
  FWorker = std::thread([this] { Run(); });
  FDataObject->Connection().SetBackgroundWork([this] { Stop(); }, FWorker.get_id());
}

TqelListLoader::~TqelListLoader() {
  Stop();
}

void TqelListLoader::Run() {
  try {
    FDataObject->Refresh();
    // Each part is merged into the list's table in key order, which costs a pass over the
    // rows there: parts that grow with the rows loaded keep that linear in all.
    for (size_t part = kFirstPart; !FStop;
         part = std::max(kPart, static_cast<size_t>(FRowCount) / 4)) {
      auto table = std::make_unique<TqelMemTable>();
      const int count = FDataObject->DataMoveToDataset(*table, part);
      if (count > 0) {
        std::lock_guard lock(FLock);
        FParts.push_back(std::move(table));
        FRowCount += count;
      }
      if (static_cast<size_t>(count) < part) break;
    }
  } catch (...) {
    // A statement ended by Stop fails; that is the stop, not an error.
    if (!FStop) {
      std::lock_guard lock(FLock);
      FError = std::current_exception();
    }
  }
  FFinished = true;
}

std::vector<std::unique_ptr<TqelMemTable>> TqelListLoader::TakeParts() {
  std::lock_guard lock(FLock);
  return std::exchange(FParts, {});
}

std::exception_ptr TqelListLoader::Error() const {
  std::lock_guard lock(FLock);
  return FError;
}

void TqelListLoader::Stop() {
  std::lock_guard lock(FJoinLock);
  if (!FWorker.joinable()) return;
  if (!FFinished) {
    FStop = true;
    CancelStatement();
  }
  FWorker.join();
  FDataObject->Connection().ClearBackgroundWork();
}

void TqelListLoader::CancelStatement() {
  // The stop flag ends the load after the part being moved; a statement that has not
  // delivered its first row yet is only ended here once the connection can cancel it.
}
