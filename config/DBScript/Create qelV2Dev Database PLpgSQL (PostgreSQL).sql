/* qelV2Dev development database: triggers, functions and procedures (PostgreSQL 12 or later)

   Included whole by the DDL script and run as one script text, so the ";" inside the bodies
   need no other terminator. Keep this file ASCII. extract() gives numeric values; they are cast
   to integer before integer arithmetic. */

create function CAL_DAY_BI() returns trigger language plpgsql as $$
declare
  d date;
begin
  /* key and date are the same integer yyyymmdd: either one fills the other */
  if new.ID is null then
    new.ID := new.DATE_;
  end if;
  if new.DATE_ is null then
    new.DATE_ := new.ID;
  end if;

  /* an integer that is no valid date fails here */
  d := make_date(new.DATE_ / 10000, (new.DATE_ / 100) % 100, new.DATE_ % 100);

  /* ISO 8601: weeks start on Monday (1), the week's year is the year of its Thursday */
  if new.WEEKDAYNO is null then
    new.WEEKDAYNO := extract(isodow from d)::int;
  end if;
  if new.WEEKNO is null then
    new.WEEKNO := extract(week from d)::int;
  end if;
  if new.WEEKYEARNO is null then
    new.WEEKYEARNO := extract(isoyear from d)::int;
  end if;
  if new.WEEKTOKEN is null then
    new.WEEKTOKEN := new.WEEKYEARNO || '-KW' || lpad(extract(week from d)::int::text, 2, '0');
  end if;
  if new.DAYNO is null then
    new.DAYNO := extract(doy from d)::int;
  end if;
  if new.DAYINMONTH is null then
    new.DAYINMONTH := extract(day from d)::int;
  end if;
  if new.MONTHNO is null then
    new.MONTHNO := extract(month from d)::int;
  end if;
  if new.QUATERNO is null then
    new.QUATERNO := extract(quarter from d)::int;
  end if;
  if new.YEARNO is null then
    new.YEARNO := extract(year from d)::int;
  end if;
  return new;
end
$$;

create trigger CAL_DAY_BI before insert on CAL_DAY
for each row execute function CAL_DAY_BI();

create function CAL_EASTER_SUNDAY(AYEAR integer) returns date language plpgsql immutable as $$
declare
  a integer; b integer; c integer; d integer; e integer; f integer; g integer;
  h integer; i integer; k integer; l integer; m integer; n integer;
begin
  /* Easter Sunday of the Gregorian calendar (the anonymous Gregorian algorithm) */
  a := AYEAR % 19;
  b := AYEAR / 100;
  c := AYEAR % 100;
  d := b / 4;
  e := b % 4;
  f := (b + 8) / 25;
  g := (b - f + 1) / 3;
  h := (19 * a + b - d - g + 15) % 30;
  i := c / 4;
  k := c % 4;
  l := (32 + 2 * e + 2 * i - h - k) % 7;
  m := (a + 11 * h + 22 * l) / 451;
  n := h + l - 7 * m + 114;
  return make_date(AYEAR, n / 31, n % 31 + 1);
end
$$;

create function CAL_HOLYDAY_NAME(ADATE date) returns varchar(60) language plpgsql stable as $$
declare
  y integer := extract(year from ADATE)::int;
  easter date := CAL_EASTER_SUNDAY(extract(year from ADATE)::int);
begin
  /* the name of the public holiday on that day after the rules of CAL_HOLYDAY, or null */
  return (select h.NAME
          from CAL_HOLYDAY h
          where (h.YEAR_BEG is null or h.YEAR_BEG <= y)
            and (h.YEAR_END is null or h.YEAR_END >= y)
            and ((h.MONTHNO = extract(month from ADATE) and h.DAYINMONTH = extract(day from ADATE))
                 or easter + h.EASTER_OFFSET = ADATE)
          order by h.ID
          limit 1);
end
$$;

create function CAL_IS_WORKDAY(ADATE date) returns boolean language plpgsql stable as $$
begin
  /* Monday to Friday unless a public holiday */
  return extract(isodow from ADATE) < 6 and CAL_HOLYDAY_NAME(ADATE) is null;
end
$$;

create procedure CAL_DAY_FILL(ADATE_BEG date, ADATE_END date) language plpgsql as $$
declare
  d date := ADATE_BEG;
  n integer;
  holyday varchar(60);
  work boolean;
begin
  /* Adds the days from ADATE_BEG to ADATE_END that are missing in CAL_DAY, with their flags.
     A bridge day is a work day between two days off (a holiday next to a weekend, two
     holidays); the neighbours count even when they lie outside the range. Trigger CAL_DAY_BI
     derives the other columns. */
  while d <= ADATE_END loop
    n := extract(year from d)::int * 10000 + extract(month from d)::int * 100
         + extract(day from d)::int;
    if not exists (select 1 from CAL_DAY where ID = n) then
      holyday := CAL_HOLYDAY_NAME(d);
      work := CAL_IS_WORKDAY(d);
      insert into CAL_DAY (ID, ISWORKDAY, ISWEEKEND, ISBRIDGDAY, ISHOLYDAY, HOLYDAY_NAME)
      values (n, work, extract(isodow from d) >= 6,
              work and not CAL_IS_WORKDAY(d - 1) and not CAL_IS_WORKDAY(d + 1),
              holyday is not null, holyday);
    end if;
    d := d + 1;
  end loop;
end
$$;
