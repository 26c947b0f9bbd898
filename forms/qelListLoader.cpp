#include "forms/qelListLoader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "dal/qelDALConnection.h"
#include "dataobject/qelDataObject.h"
#include "dataobject/qelMemTable.h"

struct TqelListLoader::TWork {
  TWork(TqelDataObject& ADataObject, std::function<void()> AOnProgress)
      : DataObject(&ADataObject), OnProgress(std::move(AOnProgress)) {}

  void Run();
  void Stop();
  // Asks the engine to end the statement the worker waits on.
  void CancelStatement();

  TqelDataObject* DataObject;
  std::function<void()> OnProgress;
  mutable std::mutex Lock;  // guards Parts and Error; Done waits on it
  std::condition_variable Done;
  std::condition_variable Room;  // a part was taken, or the load is to stop
  std::deque<std::unique_ptr<TqelMemTable>> Parts;
  std::exception_ptr Error;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> Finished{false};
  std::atomic<bool> Complete{false};
  std::mutex JoinLock;  // one thread joins
  std::thread Worker;
  std::thread::id WorkerID;
};

TqelListLoader::TqelListLoader(TqelDataObject& ADataObject, std::function<void()> AOnProgress)
    : FWork(std::make_shared<TWork>(ADataObject, std::move(AOnProgress))) {
  // A second list on the same connection (another page's) would otherwise run its statements
  // beside the load that runs there.
  FWork->DataObject->Connection().StopBackgroundWork();
  FWork->Worker = std::thread([work = FWork.get()] { work->Run(); });
  FWork->WorkerID = FWork->Worker.get_id();
  FWork->DataObject->Connection().SetBackgroundWork([work = FWork] { work->Stop(); },
                                                    FWork->WorkerID);
}

TqelListLoader::~TqelListLoader() {
  Stop();
}

void TqelListLoader::TWork::Run() {
  try {
    DataObject->Refresh();
    for (size_t part = kFirstPart; !StopRequested; part = kPart) {
      auto table = std::make_unique<TqelMemTable>();
      const int count = DataObject->DataMoveToDataset(*table, part);
      if (count > 0) {
        {
          std::unique_lock lock(Lock);
          Parts.push_back(std::move(table));
        }
        if (OnProgress) OnProgress();
        std::unique_lock lock(Lock);
        Room.wait(lock, [this] { return Parts.size() < kMaxWaitingParts || StopRequested; });
      }
      if (static_cast<size_t>(count) < part) {
        Complete = !StopRequested;
        break;
      }
    }
  } catch (...) {
    // A statement ended by Stop fails; that is the stop, not an error.
    if (!StopRequested) {
      std::lock_guard lock(Lock);
      Error = std::current_exception();
    }
  }
  {
    std::lock_guard lock(Lock);
    Finished = true;
  }
  Done.notify_all();
  if (OnProgress) OnProgress();
}

void TqelListLoader::TWork::Stop() {
  std::lock_guard lock(JoinLock);
  if (!Worker.joinable()) return;
  if (!Finished) {
    {
      std::lock_guard lock(Lock);
      StopRequested = true;
    }
    Room.notify_all();
    // A cancel that reaches the engine before the worker began its statement finds nothing to
    // stop, and the statement then runs to its end: ask again until the worker is done.
    std::unique_lock parts(Lock);
    while (!Finished) {
      parts.unlock();
      CancelStatement();
      parts.lock();
      Done.wait_for(parts, std::chrono::milliseconds(20));
    }
  }
  Worker.join();
  DataObject->Connection().ClearBackgroundWork(WorkerID);
}

void TqelListLoader::TWork::CancelStatement() {
  // The stop flag ends the load after the part being moved; a statement that has not
  // delivered its first row yet is ended by the engine (the connection does nothing when no
  // statement runs).
  DataObject->Connection().CancelStatement();
}

std::vector<std::unique_ptr<TqelMemTable>> TqelListLoader::TakeParts() {
  std::lock_guard lock(FWork->Lock);
  std::vector<std::unique_ptr<TqelMemTable>> parts;
  parts.reserve(FWork->Parts.size());
  for (auto& part : FWork->Parts) parts.push_back(std::move(part));
  FWork->Parts.clear();
  FWork->Room.notify_all();
  return parts;
}

std::unique_ptr<TqelMemTable> TqelListLoader::TakePart() {
  std::lock_guard lock(FWork->Lock);
  if (FWork->Parts.empty()) return nullptr;
  std::unique_ptr<TqelMemTable> part = std::move(FWork->Parts.front());
  FWork->Parts.pop_front();
  FWork->Room.notify_all();
  return part;
}

bool TqelListLoader::Finished() const {
  return FWork->Finished;
}

bool TqelListLoader::Complete() const {
  return FWork->Complete;
}

std::exception_ptr TqelListLoader::Error() const {
  std::lock_guard lock(FWork->Lock);
  return FWork->Error;
}

void TqelListLoader::Stop() {
  FWork->Stop();
}
