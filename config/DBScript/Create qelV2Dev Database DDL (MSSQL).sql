-- qelV2Dev development database: tables, keys, functions, procedures and triggers (SQL Server)
--
-- Run by the SQL script runner into a freshly created, empty database. The same schema as the
-- Firebird script: texts are nvarchar, so every character a data object writes is kept; the
-- keys of objects and VAT rates are identity columns. Statements end with "go" on a line of its
-- own; bodies of functions, procedures and triggers hold no ";".
-- The table data follows in "Create qelV2Dev Database DML.sql" and
-- "Create qelV2Dev Database DML (MSSQL).sql".

-- Object types (article, service, inventory, ...)
create table OBJ_TYPE (
  ID           nvarchar(10)  not null,
  NAME         nvarchar(60)  not null,
  DESCRIPTION  nvarchar(250),
  constraint PK_OBJ_TYPE primary key (ID),
  constraint UQ_OBJ_TYPE_NAME unique (NAME)
)
go

-- VAT types: one per kind of rate (standard, reduced, zero, exempt)
create table INV_VATTYPE (
  ID           nvarchar(10)  not null,
  TOKEN        nvarchar(20)  not null,
  NAME         nvarchar(60)  not null,
  DESCRIPTION  nvarchar(250),
  constraint PK_INV_VATTYPE primary key (ID),
  constraint UQ_INV_VATTYPE_TOKEN unique (TOKEN)
)
go

-- VAT rates: the history of each VAT type; VALID_END is null while a rate is in force
create table INV_VAT (
  ID           int           identity(1, 1) not null,
  ID_VATTYPE   nvarchar(10)  not null,
  VALID_BEG    date          not null,
  VALID_END    date,
  VALUE_       numeric(5, 2) not null,
  constraint PK_INV_VAT primary key (ID),
  constraint FK_INV_VAT_VATTYPE foreign key (ID_VATTYPE) references INV_VATTYPE (ID),
  constraint UQ_INV_VAT_BEG unique (ID_VATTYPE, VALID_BEG),
  constraint CK_INV_VAT_PERIOD check (VALID_END is null or VALID_END >= VALID_BEG),
  constraint CK_INV_VAT_VALUE check (VALUE_ >= 0 and VALUE_ < 100)
)
go

-- Objects: every article, service and inventory item has one row here; the key is assigned by
-- the database (identity)
create table OBJ_OBJECT (
  ID           int            identity(1, 1) not null,
  ID_TYPE      nvarchar(10)   not null,
  NUMBER       nvarchar(30)   not null,
  NAME         nvarchar(100)  not null,
  DESCRIPTION  nvarchar(250),
  ID_VATTYPE   nvarchar(10),
  constraint PK_OBJ_OBJECT primary key (ID),
  constraint FK_OBJ_OBJECT_TYPE foreign key (ID_TYPE) references OBJ_TYPE (ID),
  constraint FK_OBJ_OBJECT_VATTYPE foreign key (ID_VATTYPE) references INV_VATTYPE (ID),
  constraint UQ_OBJ_OBJECT_NUMBER unique (NUMBER)
)
go

create index IX_OBJ_OBJECT_NAME on OBJ_OBJECT (NAME)
go

-- Inventory objects: the inventory part of an object, sharing the object's key; serial numbers
-- are not unique (several items may carry the same or no serial number)
create table OBJ_INVENTORY (
  ID             int           not null,
  NUMBER_SERIAL  nvarchar(50),
  DATE_ACQUIRED  date,
  LOCATION       nvarchar(60),
  constraint PK_OBJ_INVENTORY primary key (ID),
  constraint FK_OBJ_INVENTORY_OBJECT foreign key (ID) references OBJ_OBJECT (ID)
)
go

create index IX_OBJ_INVENTORY_SERIAL on OBJ_INVENTORY (NUMBER_SERIAL)
go

-- Weekdays, numbered as in ISO 8601: 1 = Monday ... 7 = Sunday
create table CAL_WEEKDAY (
  ID     smallint      not null,
  TOKEN  nvarchar(2)   not null,
  NAME   nvarchar(20)  not null,
  constraint PK_CAL_WEEKDAY primary key (ID),
  constraint CK_CAL_WEEKDAY_ID check (ID between 1 and 7)
)
go

-- Months: 1 = January ... 12 = December
create table CAL_MONTH (
  ID     smallint      not null,
  TOKEN  nvarchar(3)   not null,
  NAME   nvarchar(20)  not null,
  constraint PK_CAL_MONTH primary key (ID),
  constraint CK_CAL_MONTH_ID check (ID between 1 and 12)
)
go

-- Public holidays by rule: a fixed day of a month, or a distance in days from Easter Sunday;
-- a rule applies in the years from YEAR_BEG to YEAR_END (open when null)
create table CAL_HOLYDAY (
  ID             smallint      not null,
  NAME           nvarchar(60)  not null,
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
)
go

-- Calendar days, keyed by the date as the integer yyyymmdd; DATE_ holds the same integer date.
-- Trigger CAL_DAY_BI fills the key or the date from the other one and derives the columns
-- left empty (weekday, ISO week, ...) from the date, so a new day needs only its key or date.
-- The four flags are 0 or 1.
create table CAL_DAY (
  ID            int           not null,
  DATE_         int           not null,
  WEEKDAYNO     smallint      not null,
  WEEKNO        smallint      not null,
  WEEKYEARNO    smallint      not null,
  WEEKTOKEN     nvarchar(10)  not null,
  DAYNO         smallint      not null,
  DAYINMONTH    smallint      not null,
  MONTHNO       smallint      not null,
  QUATERNO      smallint      not null,
  YEARNO        smallint      not null,
  ISWORKDAY     smallint      default 0 not null,
  ISWEEKEND     smallint      default 0 not null,
  ISBRIDGDAY    smallint      default 0 not null,
  ISHOLYDAY     smallint      default 0 not null,
  HOLYDAY_NAME  nvarchar(60),
  constraint PK_CAL_DAY primary key (ID),
  constraint UQ_CAL_DAY_DATE unique (DATE_),
  constraint FK_CAL_DAY_WEEKDAY foreign key (WEEKDAYNO) references CAL_WEEKDAY (ID),
  constraint FK_CAL_DAY_MONTH foreign key (MONTHNO) references CAL_MONTH (ID),
  constraint CK_CAL_DAY_DATE check (DATE_ = ID),
  constraint CK_CAL_DAY_QUATER check (QUATERNO between 1 and 4),
  constraint CK_CAL_DAY_FLAGS check (
    ISWORKDAY in (0, 1) and ISWEEKEND in (0, 1) and ISBRIDGDAY in (0, 1) and ISHOLYDAY in (0, 1))
)
go

create index IX_CAL_DAY_YEAR_MONTH on CAL_DAY (YEARNO, MONTHNO)
go

-- The ISO weekday (1 = Monday ... 7 = Sunday) whatever "set datefirst" is in force
create function dbo.CAL_ISO_WEEKDAY (@ADATE date)
returns smallint
as
begin
  return (datepart(weekday, @ADATE) + @@datefirst - 2) % 7 + 1
end
go

-- Easter Sunday of the Gregorian calendar (the anonymous Gregorian algorithm)
create function dbo.CAL_EASTER_SUNDAY (@AYEAR smallint)
returns date
as
begin
  declare @a int = @AYEAR % 19
  declare @b int = @AYEAR / 100
  declare @c int = @AYEAR % 100
  declare @d int = @b / 4
  declare @e int = @b % 4
  declare @f int = (@b + 8) / 25
  declare @g int = (@b - @f + 1) / 3
  declare @h int = (19 * @a + @b - @d - @g + 15) % 30
  declare @i int = @c / 4
  declare @k int = @c % 4
  declare @l int = (32 + 2 * @e + 2 * @i - @h - @k) % 7
  declare @m int = (@a + 11 * @h + 22 * @l) / 451
  declare @n int = @h + @l - 7 * @m + 114
  return datefromparts(@AYEAR, @n / 31, @n % 31 + 1)
end
go

-- The name of the public holiday on that day after the rules of CAL_HOLYDAY, or null
create function dbo.CAL_HOLYDAY_NAME (@ADATE date)
returns nvarchar(60)
as
begin
  declare @y smallint = year(@ADATE)
  declare @easter date = dbo.CAL_EASTER_SUNDAY(@y)
  return (select top 1 h.NAME
          from CAL_HOLYDAY h
          where (h.YEAR_BEG is null or h.YEAR_BEG <= @y)
            and (h.YEAR_END is null or h.YEAR_END >= @y)
            and ((h.MONTHNO = month(@ADATE) and h.DAYINMONTH = day(@ADATE))
                 or dateadd(day, h.EASTER_OFFSET, @easter) = @ADATE)
          order by h.ID)
end
go

-- 1 for Monday to Friday unless a public holiday, else 0
create function dbo.CAL_IS_WORKDAY (@ADATE date)
returns smallint
as
begin
  if dbo.CAL_ISO_WEEKDAY(@ADATE) in (6, 7) or dbo.CAL_HOLYDAY_NAME(@ADATE) is not null
    return 0
  return 1
end
go

-- Key and date are the same integer yyyymmdd: either one fills the other; the columns left
-- empty are derived from the date. An integer that is no valid date fails in datefromparts.
create trigger CAL_DAY_BI on CAL_DAY
instead of insert
as
begin
  set nocount on
  insert into CAL_DAY (ID, DATE_, WEEKDAYNO, WEEKNO, WEEKYEARNO, WEEKTOKEN, DAYNO, DAYINMONTH,
                       MONTHNO, QUATERNO, YEARNO, ISWORKDAY, ISWEEKEND, ISBRIDGDAY, ISHOLYDAY,
                       HOLYDAY_NAME)
  select x.ID, x.DATE_,
         coalesce(i.WEEKDAYNO, dbo.CAL_ISO_WEEKDAY(x.D)),
         coalesce(i.WEEKNO, datepart(iso_week, x.D)),
         coalesce(i.WEEKYEARNO, x.WEEKYEAR),
         coalesce(i.WEEKTOKEN, cast(coalesce(i.WEEKYEARNO, x.WEEKYEAR) as nvarchar(4)) + N'-KW' +
                               right(N'0' + cast(datepart(iso_week, x.D) as nvarchar(2)), 2)),
         coalesce(i.DAYNO, datepart(dayofyear, x.D)),
         coalesce(i.DAYINMONTH, day(x.D)),
         coalesce(i.MONTHNO, month(x.D)),
         coalesce(i.QUATERNO, (month(x.D) + 2) / 3),
         coalesce(i.YEARNO, year(x.D)),
         coalesce(i.ISWORKDAY, 0), coalesce(i.ISWEEKEND, 0), coalesce(i.ISBRIDGDAY, 0),
         coalesce(i.ISHOLYDAY, 0), i.HOLYDAY_NAME
  from inserted i
  cross apply (select coalesce(i.ID, i.DATE_) as ID, coalesce(i.DATE_, i.ID) as DATE_) k
  cross apply (select k.ID, k.DATE_,
                      datefromparts(k.DATE_ / 10000, k.DATE_ / 100 % 100, k.DATE_ % 100) as D) d
  cross apply (select d.ID, d.DATE_, d.D,
                      case
                        when datepart(iso_week, d.D) >= 52 and month(d.D) = 1 then year(d.D) - 1
                        when datepart(iso_week, d.D) = 1 and month(d.D) = 12 then year(d.D) + 1
                        else year(d.D)
                      end as WEEKYEAR) x
end
go

-- Adds the days from @ADATE_BEG to @ADATE_END that are missing in CAL_DAY, with their flags. A
-- bridge day is a work day between two days off (a holiday next to a weekend, two holidays);
-- the neighbours count even when they lie outside the range. Trigger CAL_DAY_BI derives the
-- other columns.
create procedure dbo.CAL_DAY_FILL (@ADATE_BEG date, @ADATE_END date)
as
begin
  set nocount on
  declare @d date = @ADATE_BEG
  declare @n int
  declare @holyday nvarchar(60)
  declare @work smallint
  declare @bridge smallint
  while @d <= @ADATE_END
  begin
    set @n = year(@d) * 10000 + month(@d) * 100 + day(@d)
    if not exists (select 1 from CAL_DAY where ID = @n)
    begin
      set @holyday = dbo.CAL_HOLYDAY_NAME(@d)
      set @work = dbo.CAL_IS_WORKDAY(@d)
      set @bridge = 0
      if @work = 1 and dbo.CAL_IS_WORKDAY(dateadd(day, -1, @d)) = 0
         and dbo.CAL_IS_WORKDAY(dateadd(day, 1, @d)) = 0
        set @bridge = 1
      insert into CAL_DAY (ID, ISWORKDAY, ISWEEKEND, ISBRIDGDAY, ISHOLYDAY, HOLYDAY_NAME)
      values (@n, @work,
              case when dbo.CAL_ISO_WEEKDAY(@d) in (6, 7) then 1 else 0 end,
              @bridge, case when @holyday is null then 0 else 1 end, @holyday)
    end
    set @d = dateadd(day, 1, @d)
  end
end
go
