#include "domain/objDOInventory.h"

#include <ostream>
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
  // Both rows of the inventory object with key AKey as one text, to see that nothing changed.
  std::string Rows(int AKey) {
    const std::string key = std::to_string(AKey);
    return Value(
               "select o.ID_TYPE || '|' || o.NUMBER || '|' || o.NAME || '|' || "
               "coalesce(o.DESCRIPTION, '<null>') || '|' || coalesce(o.ID_VATTYPE, '<null>') "
               "from OBJ_OBJECT o where o.ID = " +
               key)
               .AsString() +
           " / " +
           Value("select coalesce(i.NUMBER_SERIAL, '<null>') from OBJ_INVENTORY i where i.ID = " +
                 key)
               .AsString();
  }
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

// Only object fields set: the inventory row has nothing but its key to write, and is inserted
// all the same, so the object is never left without its inventory row.
TEST_F(objDOInventory, InsertWithoutSerialNumberWritesBothRows) {
  auto inv = Make<TobjDOInventory>();
  inv->Insert();
  inv->FieldByName("Obj_Number").SetValue("INV-9005");
  inv->FieldByName("Obj_Name").SetValue("Ohne Seriennummer");
  const int objects = ObjectRows(), inventory = InventoryRows();
  EXPECT_TRUE(inv->Post());
  EXPECT_FALSE(Connection->TranActive());
  const int key = KeyOf("INV-9005");
  EXPECT_EQ(ObjectRows(), objects + 1);
  EXPECT_EQ(InventoryRows(), inventory + 1);
  EXPECT_EQ(Rows(key), "INV|INV-9005|Ohne Seriennummer|<null>|<null> / <null>");
  // Written whole, it is loaded again through the joined view, as any new row.
  EXPECT_EQ(inv->State(), dosNone);
  EXPECT_EQ(inv->RecordCount(), 1);
  EXPECT_EQ(inv->PKValue().AsInteger(), key);
  EXPECT_EQ(inv->FieldByName("Obj_Name").Value().AsString(), "Ohne Seriennummer");
  EXPECT_TRUE(inv->FieldByName("Inv_Number_Serial").Value().IsNull());
  // The inventory lists it.
  auto list = Make<TobjDOInventory>();
  list->FilterAdd("Obj_Number", Variant("INV-9005"));
  list->Refresh();
  EXPECT_EQ(list->RecordCount(), 1);
}

// The key field changed to another inventory object's key during an edit: both rows written
// are those of the object loaded, the other object stays as it was.
struct TKeyChange {
  const char* Name;
  const char* ObjectName;  // new Obj_Name, or nullptr
  const char* Serial;      // new Inv_Number_Serial, or nullptr
  friend void PrintTo(const TKeyChange& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
};

class objDOInventoryKeyChange : public objDOInventory,
                                public testing::WithParamInterface<TKeyChange> {};

TEST_P(objDOInventoryKeyChange, WritesTheLoadedObjectOnly) {
  const TKeyChange& c = GetParam();
  const int a = KeyOf("INV-0005"), b = KeyOf("INV-0006");
  const std::string rowsB = Rows(b);
  std::string expectedA = Rows(a);
  auto inv = Make<TobjDOInventory>();
  ASSERT_TRUE(inv->Fetch(a, false));
  inv->Edit();
  inv->FieldByName(inv->PKName()).SetValue(b);
  if (c.ObjectName) {
    inv->FieldByName("Obj_Name").SetValue(c.ObjectName);
    expectedA.replace(expectedA.find("Monitor 27 Zoll"), 15, c.ObjectName);
  }
  if (c.Serial) {
    inv->FieldByName("Inv_Number_Serial").SetValue(c.Serial);
    expectedA.replace(expectedA.find(" / ") + 3, std::string::npos, c.Serial);
  }
  EXPECT_TRUE(inv->Post());
  EXPECT_FALSE(Connection->TranActive());
  EXPECT_EQ(Rows(b), rowsB);
  EXPECT_EQ(Rows(a), expectedA);
  // Re-fetched when the inventory row was written: the object shown is the one edited.
  EXPECT_EQ(inv->State(), c.Serial ? dosNone : dosEdit);
  if (c.Serial) {
    EXPECT_EQ(inv->PKValue().AsInteger(), a);
  }
}

INSTANTIATE_TEST_SUITE_P(objDOInventory, objDOInventoryKeyChange,
                         testing::Values(TKeyChange{"ObjectField", "Monitor, umbenannt", nullptr},
                                         TKeyChange{"SerialNumber", nullptr, "SN-A-NEU"},
                                         TKeyChange{"Both", "Monitor, umbenannt", "SN-A-NEU"}),
                         [](const testing::TestParamInfo<TKeyChange>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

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
