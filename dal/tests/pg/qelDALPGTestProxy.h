#pragma once
// A proxy between a test's connection and the private PostgreSQL server, to lose a reply the
// way a network cut or a server restart loses it: the server has done the command, the client
// never hears of it. The proxy listens on a Unix socket in a folder of its own (the Host of the
// connections that go through it) and forwards each connection to the server's socket, reading
// the server's messages as it forwards them. Told to, it cuts the connection at the next
// CommandComplete message of a given tag ("COMMIT", "INSERT 0 1") instead of forwarding it.
// Header only, like the server fixture.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class TPGTestProxy {
 public:
  // A proxy to the server whose socket lies in AServerFolder, running until destroyed.
  explicit TPGTestProxy(const std::string& AServerFolder) {
    char folder[] = "/tmp/qelpgproxy-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("proxy: no folder");
    FFolder = folder;
    // libpq and the server name the socket after the port, the same for both.
    const char* port = std::getenv("PGPORT");
    const std::string name = std::string("/.s.PGSQL.") + (port && *port ? port : "5432");
    FServerSocket = AServerFolder + name;
    FListenSocket = FFolder + name;
    FListen = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = Address(FListenSocket);
    if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(FListen, 8) != 0 || pipe(FWake) != 0)
      throw std::runtime_error("proxy: cannot listen on " + FListenSocket);
    FThread = std::thread([this] { Loop(); });
  }
  ~TPGTestProxy() {
    FStop = true;
    Wake();
    FThread.join();
    for (TPair& pair : FPairs) {
      if (pair.Client >= 0) close(pair.Client);
      if (pair.Server >= 0) close(pair.Server);
    }
    close(FListen);
    close(FWake[0]);
    close(FWake[1]);
    unlink(FListenSocket.c_str());
    rmdir(FFolder.c_str());
  }
  TPGTestProxy(const TPGTestProxy&) = delete;
  TPGTestProxy& operator=(const TPGTestProxy&) = delete;

  // The folder of the proxy's socket: the Host of connections through it.
  const std::string& Folder() const { return FFolder; }
  // The next CommandComplete message with the tag ATag is not forwarded: the client's side of
  // that connection is closed instead, and the server's side too unless AKeepServer (a network
  // cut the server has not noticed yet: its session stays until CloseKeptServers).
  void CutAt(const std::string& ATag, bool AKeepServer = false) {
    std::lock_guard lock(FLock);
    FCutTag = ATag;
    FKeepServer = AKeepServer;
  }
  // The connections cut so far.
  int Cuts() const { return FCuts; }
  // Closes the server's side of the connections whose client side was cut.
  void CloseKeptServers() {
    FCloseKept = true;
    Wake();
    while (FCloseKept) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  struct TPair {
    int Client = -1;
    int Server = -1;
    std::string FromServer;  // server bytes not forwarded yet (an incomplete message)
  };

  static sockaddr_un Address(const std::string& APath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, APath.c_str(), sizeof address.sun_path - 1);
    return address;
  }
  static void WriteAll(int AFd, const char* AData, size_t ASize) {
    while (ASize > 0) {
      const ssize_t n = write(AFd, AData, ASize);
      if (n <= 0) return;
      AData += n;
      ASize -= static_cast<size_t>(n);
    }
  }
  void Wake() {
    const char c = 0;
    (void)!write(FWake[1], &c, 1);
  }
  // Forwards the complete messages of APair's server bytes, or cuts the connection at the one
  // asked for.
  void ForwardServerMessages(TPair& APair) {
    std::string& buffer = APair.FromServer;
    while (buffer.size() >= 5) {
      uint32_t length;
      std::memcpy(&length, buffer.data() + 1, 4);
      const size_t size = 1 + ntohl(length);
      if (buffer.size() < size) return;
      bool cut = false;
      {
        std::lock_guard lock(FLock);
        if (!FCutTag.empty() && buffer[0] == 'C' &&
            std::strncmp(buffer.data() + 5, FCutTag.c_str(), size - 5) == 0) {
          cut = true;
          FCutTag.clear();
          close(APair.Client);
          APair.Client = -1;
          if (!FKeepServer) {
            close(APair.Server);
            APair.Server = -1;
          }
        }
      }
      if (cut) {
        buffer.clear();
        ++FCuts;
        return;
      }
      WriteAll(APair.Client, buffer.data(), size);
      buffer.erase(0, size);
    }
  }
  void Loop() {
    while (!FStop) {
      if (FCloseKept) {
        for (TPair& pair : FPairs)
          if (pair.Client < 0 && pair.Server >= 0) {
            close(pair.Server);
            pair.Server = -1;
          }
        FCloseKept = false;
      }
      std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
      for (const TPair& pair : FPairs) {
        fds.push_back({pair.Client, POLLIN, 0});
        fds.push_back({pair.Server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        char c[16];
        (void)!read(FWake[0], c, sizeof c);
      }
      if (fds[1].revents & POLLIN) {
        TPair pair;
        pair.Client = accept(FListen, nullptr, nullptr);
        pair.Server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = Address(FServerSocket);
        if (connect(pair.Server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
          close(pair.Server);
          pair.Server = -1;
          close(pair.Client);
          pair.Client = -1;
        }
        FPairs.push_back(pair);
      }
      char data[65536];
      for (size_t i = 0; i < FPairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
        TPair& pair = FPairs[i];
        const pollfd& client = fds[2 + 2 * i];
        const pollfd& server = fds[2 + 2 * i + 1];
        if (pair.Client >= 0 && client.revents) {
          const ssize_t n = read(pair.Client, data, sizeof data);
          if (n <= 0) {
            // The client ended the session: so does the server's side.
            close(pair.Client);
            pair.Client = -1;
            if (pair.Server >= 0) close(pair.Server);
            pair.Server = -1;
          } else if (pair.Server >= 0) {
            WriteAll(pair.Server, data, static_cast<size_t>(n));
          }
        }
        if (pair.Server >= 0 && server.revents) {
          const ssize_t n = read(pair.Server, data, sizeof data);
          if (n <= 0) {
            close(pair.Server);
            pair.Server = -1;
            if (pair.Client >= 0) close(pair.Client);
            pair.Client = -1;
          } else if (pair.Client >= 0) {
            pair.FromServer.append(data, static_cast<size_t>(n));
            ForwardServerMessages(pair);
          }
        }
      }
    }
  }

  std::string FFolder;
  std::string FServerSocket;
  std::string FListenSocket;
  int FListen = -1;
  int FWake[2] = {-1, -1};
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FCloseKept{false};
  std::atomic<int> FCuts{0};
  std::mutex FLock;  // guards FCutTag and FKeepServer, set by the test's thread
  std::string FCutTag;
  bool FKeepServer = false;
  std::vector<TPair> FPairs;  // the proxy thread's own
};
