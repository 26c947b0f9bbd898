// Helper program of the tests that need a second process on an embedded database: attaches the
// database named by its argument, writes "attached" on standard output, and keeps the database
// attached until its standard input ends. Exit code 0, or 1 with the error on standard error.

#include <exception>
#include <iostream>
#include <string>

#include "platform/ibx/IBDatabase.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: IBHoldDatabase DATABASE\n";
    return 2;
  }
  try {
    TIBDatabase database;
    database.SetDatabaseName(argv[1]);
    database.Params().Add("user_name=SYSDBA");
    database.Open();
    std::cout << "attached" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
    }
    database.Close();
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
