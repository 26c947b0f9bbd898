// The child program of IBSignalTest: a plain program that attaches an embedded database, inserts
// a row into its table T in an open transaction, writes "ready" and then waits for a line on its
// input. Call: IBSignalHelper DATABASE SIGNAL MODE
//   MODE "default": SIGNAL keeps its default action; the test ends the program with it.
//   MODE "handler": the program handles SIGNAL itself; "ignore": it ignores SIGNAL. In both the
//   program checks that the attach left its choice in force; after the test's signal, the line
//   "commit" commits the row and ends the program with 0 (a handler must have run).
// Exit codes other than 0: 3 wrong call, 4 the attach replaced the program's choice, 5 the
// input ended, 6 the handler did not run, 7 a database error.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBScript.h"

namespace {

volatile std::sig_atomic_t gHandled = 0;

void OnSignal(int) {
  gHandled = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  const std::string database = argv[1];
  const int signal = std::atoi(argv[2]);
  const std::string mode = argv[3];
  if (mode != "default" && mode != "handler" && mode != "ignore") return 3;

  struct sigaction own {};
  own.sa_handler = mode == "handler" ? OnSignal : mode == "ignore" ? SIG_IGN : SIG_DFL;
  own.sa_flags = SA_RESTART;
  sigemptyset(&own.sa_mask);
  sigaction(signal, &own, nullptr);
  try {
    TIBTransaction transaction;
    TIBDatabase db;
    db.SetDefaultTransaction(&transaction);
    db.SetDatabaseName(database);
    db.Params().Add("user_name=SYSDBA");
    db.Open();
    TIBScript script;
    script.SetDatabase(&db);
    script.SetScript("insert into T (ID) values (1);");
    script.ExecuteScript();

    if (mode != "default") {
      struct sigaction now {};
      sigaction(signal, nullptr, &now);
      if (now.sa_handler != own.sa_handler || (now.sa_flags & SA_SIGINFO)) {
        std::cout << "the attach replaced the program's handling of signal " << signal << std::endl;
        return 4;
      }
    }
    std::cout << "ready" << std::endl;

    std::string line;
    if (!std::getline(std::cin, line)) return 5;
    if (mode == "handler" && !gHandled) return 6;
    if (line != "commit") return 3;
    transaction.Commit();
    db.Close();
    std::cout << "committed" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << std::endl;
    return 7;
  }
}
