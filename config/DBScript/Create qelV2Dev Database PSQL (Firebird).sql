/* qelV2Dev development database: triggers, functions and procedures (Firebird 3)

   Included whole by the DDL script and run as one script text. Bodies contain ";", so the
   statements of this file end with "^" (SET TERM). Keep this file ASCII: it is read without
   a character set. */

set term ^ ;

create trigger OBJ_OBJECT_BI for OBJ_OBJECT
active before insert position 0
as
begin
  /* the database assigns the key of a new object; clients read it back with gen_id(..., 0) */
  if (new.ID is null) then
    new.ID = next value for GEN_OBJ_OBJECT_ID;
end^

create trigger INV_VAT_BI for INV_VAT
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = next value for GEN_INV_VAT_ID;
end^

create trigger CAL_DAY_BI for CAL_DAY
active before insert position 0
as
  declare variable d date;
  declare variable wd smallint;
  declare variable week smallint;
begin
  /* key and date are the same integer yyyymmdd: either one fills the other */
  if (new.ID is null) then
    new.ID = new.DATE_;
  if (new.DATE_ is null) then
    new.DATE_ = new.ID;

  /* an integer that is no valid date fails here with a conversion error */
  d = cast((new.DATE_ / 10000) || '-' || mod(new.DATE_ / 100, 100) || '-' || mod(new.DATE_, 100)
           as date);

  /* ISO 8601: weeks start on Monday (1); extract(weekday) counts from Sunday (0) */
  wd = extract(weekday from d);
  if (wd = 0) then
    wd = 7;
  week = extract(week from d);

  if (new.WEEKDAYNO is null) then
    new.WEEKDAYNO = wd;
  if (new.WEEKNO is null) then
    new.WEEKNO = week;
  if (new.WEEKYEARNO is null) then
    new.WEEKYEARNO = case
                       when week >= 52 and extract(month from d) = 1 then extract(year from d) - 1
                       when week = 1 and extract(month from d) = 12 then extract(year from d) + 1
                       else extract(year from d)
                     end;
  if (new.WEEKTOKEN is null) then
    new.WEEKTOKEN = new.WEEKYEARNO || '-KW' || lpad(week, 2, '0');
  if (new.DAYNO is null) then
    new.DAYNO = extract(yearday from d) + 1;
  if (new.DAYINMONTH is null) then
    new.DAYINMONTH = extract(day from d);
  if (new.MONTHNO is null) then
    new.MONTHNO = extract(month from d);
  if (new.QUATERNO is null) then
    new.QUATERNO = (extract(month from d) + 2) / 3;
  if (new.YEARNO is null) then
    new.YEARNO = extract(year from d);
end^

create function CAL_EASTER_SUNDAY (AYEAR smallint)
returns date
as
  declare variable a integer;
  declare variable b integer;
  declare variable c integer;
  declare variable d integer;
  declare variable e integer;
  declare variable f integer;
  declare variable g integer;
  declare variable h integer;
  declare variable i integer;
  declare variable k integer;
  declare variable l integer;
  declare variable m integer;
  declare variable n integer;
begin
  /* Easter Sunday of the Gregorian calendar (the anonymous Gregorian algorithm) */
  a = mod(AYEAR, 19);
  b = AYEAR / 100;
  c = mod(AYEAR, 100);
  d = b / 4;
  e = mod(b, 4);
  f = (b + 8) / 25;
  g = (b - f + 1) / 3;
  h = mod(19 * a + b - d - g + 15, 30);
  i = c / 4;
  k = mod(c, 4);
  l = mod(32 + 2 * e + 2 * i - h - k, 7);
  m = (a + 11 * h + 22 * l) / 451;
  n = h + l - 7 * m + 114;
  return cast(AYEAR || '-' || (n / 31) || '-' || (mod(n, 31) + 1) as date);
end^

create function CAL_HOLYDAY_NAME (ADATE date)
returns varchar(60)
as
  declare variable y smallint;
  declare variable easter date;
begin
  /* the name of the public holiday on that day after the rules of CAL_HOLYDAY, or null */
  y = extract(year from ADATE);
  easter = CAL_EASTER_SUNDAY(y);
  return (select first 1 h.NAME
          from CAL_HOLYDAY h
          where (h.YEAR_BEG is null or h.YEAR_BEG <= :y)
            and (h.YEAR_END is null or h.YEAR_END >= :y)
            and ((h.MONTHNO = extract(month from :ADATE) and h.DAYINMONTH = extract(day from :ADATE))
                 or dateadd(h.EASTER_OFFSET day to :easter) = :ADATE)
          order by h.ID);
end^

create function CAL_IS_WORKDAY (ADATE date)
returns smallint
as
begin
  /* 1 for Monday to Friday unless a public holiday, else 0; extract(weekday) gives 0 = Sunday */
  if (extract(weekday from ADATE) in (0, 6) or CAL_HOLYDAY_NAME(ADATE) is not null) then
    return 0;
  return 1;
end^

create procedure CAL_DAY_FILL (ADATE_BEG date, ADATE_END date)
as
  declare variable d date;
  declare variable n integer;
  declare variable wd smallint;
  declare variable holyday varchar(60);
  declare variable work smallint;
  declare variable bridge smallint;
begin
  /* Adds the days from ADATE_BEG to ADATE_END that are missing in CAL_DAY, with their flags.
     A bridge day is a work day between two days off (a holiday next to a weekend, two
     holidays); the neighbours count even when they lie outside the range. Trigger CAL_DAY_BI
     derives the other columns. */
  d = ADATE_BEG;
  while (d <= ADATE_END) do
  begin
    n = extract(year from d) * 10000 + extract(month from d) * 100 + extract(day from d);
    if (not exists (select 1 from CAL_DAY where ID = :n)) then
    begin
      wd = extract(weekday from d);
      holyday = CAL_HOLYDAY_NAME(d);
      work = CAL_IS_WORKDAY(d);
      bridge = 0;
      if (work = 1 and CAL_IS_WORKDAY(d - 1) = 0 and CAL_IS_WORKDAY(d + 1) = 0) then
        bridge = 1;
      insert into CAL_DAY (ID, ISWORKDAY, ISWEEKEND, ISBRIDGDAY, ISHOLYDAY, HOLYDAY_NAME)
      values (:n, :work, iif(:wd in (0, 6), 1, 0), :bridge, iif(:holyday is null, 0, 1), :holyday);
    end
    d = d + 1;
  end
end^

set term ; ^
