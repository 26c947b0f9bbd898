// Opens the main connection of an application INI file through the connection manager, loads a
// data-object definition and prints the number of rows of its main table.
//
//   qelConsumer CONFIG.ini DEFINITION.dod   prints "<main table>: <rows>"
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "dal/qelDALConnection.h"
#include "dal/qelDALConnectionManager.h"
#include "dal/qelDALQuery.h"
#include "dataobject/qelDataObjectDefinition.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Variant.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qelConsumer CONFIG.ini DEFINITION.dod\n";
    return 2;
  }
  try {
    // The section App-Standard names the main connection, as for the library's own programs.
    const std::string connectionName =
        TIniFile(argv[1]).ReadString("App-Standard", "ConnectionMain", "");
    TqelDALConnectionManager manager;
    manager.SetCfgFileName(argv[1]);
    std::unique_ptr<TqelDALConnection> connection =
        manager.RetriveConnection(nullptr, connectionName);
    connection->Open();

    TqelDataObjectDefinition definition;
    definition.InitDefinition("Consumer", argv[2]);
    const std::string table = definition.MainTableName();

    std::unique_ptr<TqelDALQuery> query = connection->DAOQueryCreate();
    query->SetSQL("select count(*) as N from " + table);
    query->Open();
    std::cout << table << ": " << query->DataSet().FieldByName("N")->Value().AsInt64() << "\n";
    query->Close();
    connection->Close();
  } catch (const Exception& E) {
    std::cerr << "qelConsumer: " << E.ClassName() << ": " << E.Message() << "\n";
    return 1;
  } catch (const std::exception& E) {
    std::cerr << "qelConsumer: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
