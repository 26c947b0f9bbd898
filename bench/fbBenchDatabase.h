#pragma once
// The benchmark database of the Firebird benchmarks: 100,000 businesses (texts of 10 to 250
// characters with umlauts, a date, an amount with cents) and a lookup table of 50 categories,
// created on an embedded database file.

#include <memory>
#include <string>

#include "dal/qelDALConnectionFB.h"
#include "dal/qelDALQuery.h"

constexpr int kRows = 100000;

// Creates AFile (which must not exist) with the tables BUSINESS and CATEGORY filled.
inline void CreateBenchDatabase(const std::string& AFile) {
  auto c = TqelDALConnection::Create<TqelDALConnectionFB_IB>(nullptr);
  c->Parameters().SetValues("User_Name", "SYSDBA");
  c->Parameters().SetValues("Database", AFile);
  c->Parameters().SetValues("SQLDialect", "3");
  c->Setup();
  c->DatabaseCreate(AFile);
  std::unique_ptr<TqelDALQuery> q = c->DAOQueryCreate();
  // Texts of 10 to 250 characters (German, with umlauts), a date, an amount with cents and a
  // category from a lookup table of 50 rows.
  q->SetSQL(
      "create table CATEGORY (ID integer not null primary key, NAME varchar(60) not null);\n"
      "create table BUSINESS (\n"
      "  ID integer not null primary key,\n"
      "  NAME varchar(250) not null,\n"
      "  STREET varchar(250),\n"
      "  CITY varchar(100),\n"
      "  REMARK varchar(250),\n"
      "  CREATED date,\n"
      "  AMOUNT numeric(15,2),\n"
      "  CATEGORY_ID integer not null references CATEGORY);\n"
      "set term ^ ;\n"
      "execute block as\n"
      "  declare i integer = 1;\n"
      "begin\n"
      "  while (i <= 50) do begin\n"
      "    insert into CATEGORY values (:i,\n"
      "      rpad('Branche ' || :i || ' ', 10 + mod(:i * 13, 51), 'Großhandel '));\n"
      "    i = i + 1;\n"
      "  end\n"
      "  i = 1;\n"
      "  while (i <= " +
      std::to_string(kRows) +
      ") do begin\n"
      "    insert into BUSINESS values (:i,\n"
      "      rpad('Müller & Söhne ' || :i || ' ', 10 + mod(:i * 37, 241), "
      "'Handelsgesellschaft '),\n"
      "      rpad('Hauptstraße ' || mod(:i, 300) || ' ', 10 + mod(:i * 53, 241), "
      "'Gewerbegebiet Nord '),\n"
      "      rpad('Köln ' || mod(:i, 97) || ' ', 10 + mod(:i * 11, 91), 'Ost '),\n"
      "      rpad('Bemerkung ' || :i || ': ', 10 + mod(:i * 101, 241), "
      "'Lieferung nach Absprache. '),\n"
      "      dateadd(mod(:i, 3650) day to date '2010-01-01'),\n"
      "      mod(:i * 7919, 10000000) / 100.00,\n"
      "      1 + mod(:i, 50));\n"
      "    i = i + 1;\n"
      "  end\n"
      "end^\n"
      "set term ; ^\n"
      "commit;\n");
  q->Execute();
  c->Close();
}
