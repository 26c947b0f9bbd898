-- The tutorial database: regions and the customers that belong to them, with a few rows.
-- Run by the library's SQL script runner into a new, empty database (Firebird 3, dialect 3).

-- ACTIVE is a flag, 1 or 0; the definition reads it as a Boolean field.
create table CRM_REGION (
  ID      varchar(10)  not null,
  NAME    varchar(60)  not null,
  ACTIVE  smallint     default 1 not null,
  constraint PK_CRM_REGION primary key (ID),
  constraint CK_CRM_REGION_ACTIVE check (ACTIVE in (0, 1))
);

create table CRM_CUSTOMER (
  ID         integer       not null,
  NAME       varchar(100)  not null,
  CITY       varchar(60),
  EMAIL      varchar(100),
  ID_REGION  varchar(10)   not null,
  constraint PK_CRM_CUSTOMER primary key (ID),
  constraint FK_CRM_CUSTOMER_REGION foreign key (ID_REGION) references CRM_REGION (ID)
);

-- New customers get their key from the generator; the data object reads it back after the
-- insert.
create generator GEN_CRM_CUSTOMER_ID;

set term ^;
create trigger CRM_CUSTOMER_BI for CRM_CUSTOMER active before insert position 0 as
begin
  if (new.ID is null) then new.ID = gen_id(GEN_CRM_CUSTOMER_ID, 1);
end^
set term ;^

insert into CRM_REGION (ID, NAME, ACTIVE) values ('NORTH', 'North', 1);
insert into CRM_REGION (ID, NAME, ACTIVE) values ('SOUTH', 'South', 1);
insert into CRM_REGION (ID, NAME, ACTIVE) values ('EAST', 'East', 1);
insert into CRM_REGION (ID, NAME, ACTIVE) values ('WEST', 'West', 0);

insert into CRM_CUSTOMER (NAME, CITY, EMAIL, ID_REGION)
  values ('Harbour Tools Ltd', 'Hamburg', 'orders@harbour-tools.example', 'NORTH');
insert into CRM_CUSTOMER (NAME, CITY, EMAIL, ID_REGION)
  values ('Alpine Bakery', 'Munich', 'info@alpine-bakery.example', 'SOUTH');
insert into CRM_CUSTOMER (NAME, CITY, EMAIL, ID_REGION)
  values ('Riverside Books', 'Dresden', NULL, 'EAST');
insert into CRM_CUSTOMER (NAME, CITY, EMAIL, ID_REGION)
  values ('Coastline Surf Shop', 'Kiel', 'hello@coastline.example', 'NORTH');
insert into CRM_CUSTOMER (NAME, CITY, EMAIL, ID_REGION)
  values ('Lakeside Garage', 'Constance', 'service@lakeside.example', 'SOUTH');
