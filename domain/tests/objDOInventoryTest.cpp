#include "domain/objDOInventory.h"

#include <string>

#include "dal/qelDALConnection.h"
#include "domain/tests/domTestSupport.h"

namespace {

using dom_test::DomainTest;
using dom_test::ExpectRaises;

class objDOInventory : public DomainTest {
 protected:
  // The key of the sample inventory object with the inventory number ANumber.
  int KeyOf(const std::string& ANumber) {
    return Value("select ID from OBJ_OBJECT where NUMBER = '" + ANumber + "'").AsInteger();
  }
  // A new inventory object with the given number and serial number, not yet posted.
  std::unique_ptr<TobjDOInventory> NewInventory(const std::string& ANumber,
                                                const std::string& ASerial) {
    auto inv = Make<TobjDOInventory>();
    inv->Insert();
    inv->FieldByName("Obj_Number").SetValue(ANumber);
    inv->FieldByName("Obj_Name").SetValue("Testgerät");
    inv->FieldByName("Obj_ID_VATType").SetValue("REG");
    inv->FieldByName("Inv_Number_Serial").SetValue(ASerial);
    return inv;
  }
  int ObjectRows() { return Count("select count(*) from OBJ_OBJECT"); }
  int InventoryRows() { return Count("select count(*) from OBJ_INVENTORY"); }
};

TEST_F(objDOInventory, InsertWritesTheObjectRowAndTheInventoryRowWithOneKey) {
  auto inv = Make<TobjDOInventory>();
  inv->Insert();
  EXPECT_EQ(inv->FieldByName("Obj_ID_Type").Value().AsString(), "INV");
  inv->FieldByName("Obj_Number").SetValue("INV-9001");
  inv->FieldByName("Obj_Name").SetValue("Testgerät");
  inv->FieldByName("Inv_Number_Serial").SetValue("SN-9001");
  const int objects = ObjectRows(), inventory = InventoryRows();
  EXPECT_TRUE(inv->Post());
  const int key = KeyOf("INV-9001");
  EXPECT_EQ(inv->PKValue().AsInteger(), key);
  EXPECT_EQ(ObjectRows(), objects + 1);
  EXPECT_EQ(InventoryRows(), inventory + 1);
  EXPECT_EQ(Count("select count(*) from OBJ_OBJECT where ID = " + std::to_string(key) +
                  " and ID_TYPE = 'INV' and NAME = 'Testgerät'"),
            1);
  EXPECT_EQ(Count("select count(*) from OBJ_INVENTORY where ID = " + std::to_string(key) +
                  " and NUMBER_SERIAL = 'SN-9001'"),
            1);
  // The row is loaded again through the joined view.
  EXPECT_EQ(inv->State(), dosNone);
  EXPECT_EQ(inv->RecordCount(), 1);
  EXPECT_EQ(inv->FieldByName("ObjType_Name").Value().AsString(), "Inventar");
  EXPECT_FALSE(Connection->TranActive());
}

TEST_F(objDOInventory, EditOfObjectFieldsOnlyWritesTheObjectRowAndStaysInEdit) {
  const int key = KeyOf("INV-0001");
  auto inv = Make<TobjDOInventory>();
  ASSERT_TRUE(inv->Fetch(key, false));
  const std::string serial = inv->FieldByName("Inv_Number_Serial").Value().AsString();
  inv->Edit();
  inv->FieldByName("Obj_Name").SetValue("Notebook, neu beschriftet");
  EXPECT_TRUE(inv->Post());
  EXPECT_EQ(Value("select NAME from OBJ_OBJECT where ID = " + std::to_string(key)).AsString(),
            "Notebook, neu beschriftet");
  EXPECT_EQ(
      Value("select NUMBER_SERIAL from OBJ_INVENTORY where ID = " + std::to_string(key)).AsString(),
      serial);
  // The inventory table got no statement, so nothing was fetched again.
  EXPECT_EQ(inv->State(), dosEdit);
}

TEST_F(objDOInventory, EditOfBothTablesWritesBothRows) {
  const int key = KeyOf("INV-0002");
  auto inv = Make<TobjDOInventory>();
  ASSERT_TRUE(inv->Fetch(key, false));
  inv->Edit();
  inv->FieldByName("Obj_Description").SetValue("Zweitgerät");
  inv->FieldByName("Inv_Number_Serial").SetValue("SN-NEU");
  EXPECT_TRUE(inv->Post());
  EXPECT_EQ(inv->State(), dosNone);
  EXPECT_EQ(inv->FieldByName("Obj_Description").Value().AsString(), "Zweitgerät");
  EXPECT_EQ(inv->FieldByName("Inv_Number_Serial").Value().AsString(), "SN-NEU");
  EXPECT_EQ(
      Value("select DESCRIPTION from OBJ_OBJECT where ID = " + std::to_string(key)).AsString(),
      "Zweitgerät");
}

TEST_F(objDOInventory, EditWithoutChangeWritesNothing) {
  const int key = KeyOf("INV-0003");
  auto inv = Make<TobjDOInventory>();
  ASSERT_TRUE(inv->Fetch(key, false));
  inv->Edit();
  const std::string before =
      Value("select NUMBER || NAME || coalesce(DESCRIPTION, '') from OBJ_OBJECT where ID = " +
            std::to_string(key))
          .AsString();
  EXPECT_FALSE(inv->Post());
  EXPECT_EQ(inv->State(), dosEdit);
  EXPECT_EQ(Value("select NUMBER || NAME || coalesce(DESCRIPTION, '') from OBJ_OBJECT where ID = " +
                  std::to_string(key))
                .AsString(),
            before);
}

TEST_F(objDOInventory, DeleteRemovesBothRows) {
  const int key = KeyOf("INV-0004");
  auto inv = Make<TobjDOInventory>();
  const int objects = ObjectRows(), inventory = InventoryRows();
  inv->Delete(Variant(key));
  EXPECT_EQ(ObjectRows(), objects - 1);
  EXPECT_EQ(InventoryRows(), inventory - 1);
  EXPECT_EQ(Count("select count(*) from OBJ_OBJECT where ID = " + std::to_string(key)), 0);
}

TEST_F(objDOInventory, FailingInventoryRowRollsBackTheObjectRow) {
  const int objects = ObjectRows(), inventory = InventoryRows();
  // The serial number is longer than its column: the second write fails.
  auto inv = NewInventory("INV-9002", std::string(60, 'S'));
  EXPECT_ANY_THROW(inv->Post());
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(ObjectRows(), objects);
  EXPECT_EQ(InventoryRows(), inventory);
  EXPECT_EQ(Count("select count(*) from OBJ_OBJECT where NUMBER = 'INV-9002'"), 0);
}

TEST_F(objDOInventory, PostOutsideInsertAndEditFailsBeforeWritingAnything) {
  auto inv = NewInventory("INV-9003", std::string(60, 'S'));
  EXPECT_ANY_THROW(inv->Post());
  ASSERT_EQ(inv->State(), dosNone);
  // The fields still hold the failed row; posting them again must not write an object row.
  inv->FieldByName("Inv_Number_Serial").SetValue("SN-KURZ");
  const int objects = ObjectRows();
  ExpectRaises<EqelDataObject>(
      [&] { inv->Post(); },
      "DataObject \"objDOInventory\": Post() ist im Zustand dosNone nicht möglich, es wird kein "
      "Datensatz eingefügt oder bearbeitet");
  EXPECT_EQ(ObjectRows(), objects);
  EXPECT_FALSE(Connection->TranActive());

  auto browsing = Make<TobjDOInventory>();
  browsing->Refresh();
  ExpectRaises<EqelDataObject>(
      [&] { browsing->Post(); },
      "DataObject \"objDOInventory\": Post() ist im Zustand dosBrowse nicht möglich, es wird kein "
      "Datensatz eingefügt oder bearbeitet");
  EXPECT_EQ(ObjectRows(), objects);
}

TEST_F(objDOInventory, BothRowsFollowTheCallersTransaction) {
  const int objects = ObjectRows(), inventory = InventoryRows();
  ASSERT_TRUE(Connection->TranStart());
  auto inv = NewInventory("INV-9004", "SN-9004");
  EXPECT_TRUE(inv->Post());
  EXPECT_EQ(ObjectRows(), objects + 1);
  Connection->TranRollback(nullptr);
  EXPECT_EQ(ObjectRows(), objects);
  EXPECT_EQ(InventoryRows(), inventory);
}

}  // namespace
