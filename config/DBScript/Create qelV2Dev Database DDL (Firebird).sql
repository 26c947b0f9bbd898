-- qelV2Dev development database: tables, keys, generators and triggers (Firebird 3, dialect 3)
--
-- Run by the SQL script runner into a freshly created, empty database. Statements end with ";"
-- at the end of a line. Trigger, function and procedure bodies contain ";" themselves, so they
-- live in a file of their own that the last line includes whole.
-- The table data follows in "Create qelV2Dev Database DML.sql".

-- Object types (article, service, inventory, ...)
create table OBJ_TYPE (
  ID           varchar(10)  not null,
  NAME         varchar(60)  not null,
  DESCRIPTION  varchar(250),
  constraint PK_OBJ_TYPE primary key (ID),
  constraint UQ_OBJ_TYPE_NAME unique (NAME)
);

-- VAT types: one per kind of rate (standard, reduced, zero, exempt)
create table INV_VATTYPE (
  ID           varchar(10)  not null,
  TOKEN        varchar(20)  not null,
  NAME         varchar(60)  not null,
  DESCRIPTION  varchar(250),
  constraint PK_INV_VATTYPE primary key (ID),
  constraint UQ_INV_VATTYPE_TOKEN unique (TOKEN)
);

-- VAT rates: the history of each VAT type; VALID_END is null while a rate is in force
create table INV_VAT (
  ID           integer       not null,
  ID_VATTYPE   varchar(10)   not null,
  VALID_BEG    date          not null,
  VALID_END    date,
  VALUE_       numeric(5, 2) not null,
  constraint PK_INV_VAT primary key (ID),
  constraint FK_INV_VAT_VATTYPE foreign key (ID_VATTYPE) references INV_VATTYPE (ID),
  constraint UQ_INV_VAT_BEG unique (ID_VATTYPE, VALID_BEG),
  constraint CK_INV_VAT_PERIOD check (VALID_END is null or VALID_END >= VALID_BEG),
  constraint CK_INV_VAT_VALUE check (VALUE_ >= 0 and VALUE_ < 100)
);

-- Objects: every article, service and inventory item has one row here; the key is assigned by
-- the database (generator GEN_OBJ_OBJECT_ID, trigger OBJ_OBJECT_BI)
create table OBJ_OBJECT (
  ID           integer       not null,
  ID_TYPE      varchar(10)   not null,
  NUMBER       varchar(30)   not null,
  NAME         varchar(100)  not null,
  DESCRIPTION  varchar(250),
  ID_VATTYPE   varchar(10),
  constraint PK_OBJ_OBJECT primary key (ID),
  constraint FK_OBJ_OBJECT_TYPE foreign key (ID_TYPE) references OBJ_TYPE (ID),
  constraint FK_OBJ_OBJECT_VATTYPE foreign key (ID_VATTYPE) references INV_VATTYPE (ID),
  constraint UQ_OBJ_OBJECT_NUMBER unique (NUMBER)
);

create index IX_OBJ_OBJECT_NAME on OBJ_OBJECT (NAME);

-- Inventory objects: the inventory part of an object, sharing the object's key; serial numbers
-- are not unique (several items may carry the same or no serial number)
create table OBJ_INVENTORY (
  ID             integer      not null,
  NUMBER_SERIAL  varchar(50),
  DATE_ACQUIRED  date,
  LOCATION       varchar(60),
  constraint PK_OBJ_INVENTORY primary key (ID),
  constraint FK_OBJ_INVENTORY_OBJECT foreign key (ID) references OBJ_OBJECT (ID)
);

create index IX_OBJ_INVENTORY_SERIAL on OBJ_INVENTORY (NUMBER_SERIAL);

-- Weekdays, numbered as in ISO 8601: 1 = Monday ... 7 = Sunday
create table CAL_WEEKDAY (
  ID     smallint     not null,
  TOKEN  varchar(2)   not null,
  NAME   varchar(20)  not null,
  constraint PK_CAL_WEEKDAY primary key (ID),
  constraint CK_CAL_WEEKDAY_ID check (ID between 1 and 7)
);

-- Months: 1 = January ... 12 = December
create table CAL_MONTH (
  ID     smallint     not null,
  TOKEN  varchar(3)   not null,
  NAME   varchar(20)  not null,
  constraint PK_CAL_MONTH primary key (ID),
  constraint CK_CAL_MONTH_ID check (ID between 1 and 12)
);

-- Public holidays by rule: a fixed day of a month, or a distance in days from Easter Sunday;
-- a rule applies in the years from YEAR_BEG to YEAR_END (open when null)
create table CAL_HOLYDAY (
  ID             smallint     not null,
  NAME           varchar(60)  not null,
  MONTHNO        smallint,
  DAYINMONTH     smallint,
  EASTER_OFFSET  smallint,
  YEAR_BEG       smallint,
  YEAR_END       smallint,
  constraint PK_CAL_HOLYDAY primary key (ID),
  constraint FK_CAL_HOLYDAY_MONTH foreign key (MONTHNO) references CAL_MONTH (ID),
  constraint CK_CAL_HOLYDAY_RULE check (
    (MONTHNO is not null and DAYINMONTH between 1 and 31 and EASTER_OFFSET is null) or
    (MONTHNO is null and DAYINMONTH is null and EASTER_OFFSET is not null))
);

-- Calendar days, keyed by the date as the integer yyyymmdd; DATE_ holds the same integer date.
-- Trigger CAL_DAY_BI fills the key or the date from the other one and derives the columns
-- left empty (weekday, ISO week, ...) from the date, so a new day needs only its key or date.
-- The four flags are 0 or 1.
create table CAL_DAY (
  ID            integer   not null,
  DATE_         integer   not null,
  WEEKDAYNO     smallint  not null,
  WEEKNO        smallint  not null,
  WEEKYEARNO    smallint  not null,
  WEEKTOKEN     varchar(10) not null,
  DAYNO         smallint  not null,
  DAYINMONTH    smallint  not null,
  MONTHNO       smallint  not null,
  QUATERNO      smallint  not null,
  YEARNO        smallint  not null,
  ISWORKDAY     smallint  default 0 not null,
  ISWEEKEND     smallint  default 0 not null,
  ISBRIDGDAY    smallint  default 0 not null,
  ISHOLYDAY     smallint  default 0 not null,
  HOLYDAY_NAME  varchar(60),
  constraint PK_CAL_DAY primary key (ID),
  constraint UQ_CAL_DAY_DATE unique (DATE_),
  constraint FK_CAL_DAY_WEEKDAY foreign key (WEEKDAYNO) references CAL_WEEKDAY (ID),
  constraint FK_CAL_DAY_MONTH foreign key (MONTHNO) references CAL_MONTH (ID),
  constraint CK_CAL_DAY_DATE check (DATE_ = ID),
  constraint CK_CAL_DAY_QUATER check (QUATERNO between 1 and 4),
  constraint CK_CAL_DAY_FLAGS check (
    ISWORKDAY in (0, 1) and ISWEEKEND in (0, 1) and ISBRIDGDAY in (0, 1) and ISHOLYDAY in (0, 1))
);

create index IX_CAL_DAY_YEAR_MONTH on CAL_DAY (YEARNO, MONTHNO);

create generator GEN_OBJ_OBJECT_ID;

create generator GEN_INV_VAT_ID;

--$Include=Create qelV2Dev Database PSQL (Firebird).sql;
