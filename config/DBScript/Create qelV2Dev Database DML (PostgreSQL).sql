-- qelV2Dev development database: data made by the database's own procedures (PostgreSQL)
--
-- Runs after "Create qelV2Dev Database DML.sql".

-- Calendar days of the years 2024 to 2027 with weekends, holidays and bridge days
call CAL_DAY_FILL('2024-01-01', '2027-12-31');
