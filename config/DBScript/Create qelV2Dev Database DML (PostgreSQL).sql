-- qelV2Dev development database: sample data
--
-- Runs after the PostgreSQL DDL script: the data of "Create qelV2Dev Database DML.sql", whose
-- last statement is written for Firebird, ending with the PostgreSQL call instead. Object and VAT
-- rate keys are assigned by the database; rows that refer to an object find it by its number.

-- Object types
insert into OBJ_TYPE (ID, NAME, DESCRIPTION) values ('ART', 'Artikel', 'Handelsware für den Verkauf');
insert into OBJ_TYPE (ID, NAME, DESCRIPTION) values ('DL', 'Dienstleistung', 'Arbeits- und Serviceleistungen');
insert into OBJ_TYPE (ID, NAME, DESCRIPTION) values ('MAT', 'Material', 'Verbrauchsmaterial für Werkstatt und Montage');
insert into OBJ_TYPE (ID, NAME, DESCRIPTION) values ('LIZ', 'Lizenz', 'Software-Lizenzen und Abonnements');
insert into OBJ_TYPE (ID, NAME, DESCRIPTION) values ('INV', 'Inventar', 'Anlagegüter und Betriebsausstattung mit Inventarnummer');

-- VAT types
insert into INV_VATTYPE (ID, TOKEN, NAME, DESCRIPTION) values ('REG', 'Regelsatz', 'Allgemeiner Steuersatz', '§ 12 Abs. 1 UStG');
insert into INV_VATTYPE (ID, TOKEN, NAME, DESCRIPTION) values ('ERM', 'Ermäßigt', 'Ermäßigter Steuersatz', '§ 12 Abs. 2 UStG, z. B. Lebensmittel, Bücher, Zeitungen');
insert into INV_VATTYPE (ID, TOKEN, NAME, DESCRIPTION) values ('NST', 'Nullsatz', 'Nullsteuersatz', '§ 12 Abs. 3 UStG, Photovoltaikanlagen');
insert into INV_VATTYPE (ID, TOKEN, NAME, DESCRIPTION) values ('FREI', 'Steuerfrei', 'Steuerfreie Umsätze', '§ 4 UStG, z. B. Heilbehandlung, Vermietung');

-- VAT rates in Germany since the introduction of the value added tax on 1 January 1968,
-- including the temporary cut from 1 July to 31 December 2020; the current rates are open-ended
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1968-01-01', '1968-06-30', 10);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1968-07-01', '1977-12-31', 11);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1978-01-01', '1979-06-30', 12);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1979-07-01', '1983-06-30', 13);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1983-07-01', '1992-12-31', 14);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1993-01-01', '1998-03-31', 15);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '1998-04-01', '2006-12-31', 16);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '2007-01-01', '2020-06-30', 19);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '2020-07-01', '2020-12-31', 16);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('REG', '2021-01-01', null, 19);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '1968-01-01', '1968-06-30', 5);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '1968-07-01', '1977-12-31', 5.5);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '1978-01-01', '1979-06-30', 6);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '1979-07-01', '1983-06-30', 6.5);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '1983-07-01', '2020-06-30', 7);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '2020-07-01', '2020-12-31', 5);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('ERM', '2021-01-01', null, 7);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('NST', '2023-01-01', null, 0);
insert into INV_VAT (ID_VATTYPE, VALID_BEG, VALID_END, VALUE_) values ('FREI', '1968-01-01', null, 0);

-- Articles, services, material and licences
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10001', 'Kopierpapier A4, 80 g/m², 500 Blatt', 'Recyclingpapier, weiß', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10002', 'Kugelschreiber blau, 10 Stück', 'Druckkugelschreiber mit Metallclip', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10003', 'Ordner A4, 8 cm, grau', 'Hebelordner mit Griffloch', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10004', 'Druckerpatrone schwarz', 'Tintenpatrone für Bürodrucker, ca. 1.000 Seiten', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10005', 'USB-Stick 64 GB', 'USB 3.2, Metallgehäuse', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10006', 'Mineralwasser, Kasten 12 × 0,7 l', 'Mit Kohlensäure, Mehrwegflaschen', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10007', 'Kaffeebohnen 1 kg', 'Röstkaffee, ganze Bohne', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10008', 'Frischmilch 1 l', 'Vollmilch 3,5 % Fett', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10009', 'Bauernbrot 1 kg', 'Roggenmischbrot aus der Bäckerei', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10010', 'Fachbuch Datenbanken', 'Gebundene Ausgabe, 480 Seiten', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10011', 'Tageszeitung, Monatsabo', 'Lieferung montags bis samstags', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10012', 'Schnittblumen, Strauß', 'Saisonale Blumen für den Empfang', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10013', 'Solarmodul 420 Wp', 'Monokristallin, für Dachanlagen', 'NST');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('ART', 'A-10014', 'Wechselrichter 10 kW', 'Hybrid-Wechselrichter für Photovoltaikanlagen', 'NST');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20001', 'Einrichtung Arbeitsplatz', 'Aufbau und Einrichtung eines PC-Arbeitsplatzes, je Stunde', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20002', 'Wartungsvertrag Server', 'Monatliche Wartung und Updates', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20003', 'Schulung Datenbankgrundlagen', 'Tagesseminar für bis zu 8 Teilnehmer', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20004', 'Betriebsärztliche Untersuchung', 'Vorsorgeuntersuchung je Mitarbeiter', 'FREI');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20005', 'Vermietung Lagerfläche', 'Je Quadratmeter und Monat', 'FREI');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('DL', 'D-20006', 'Personenbeförderung Nahverkehr', 'Jobticket, Monatskarte', 'ERM');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('MAT', 'M-30001', 'Spanplattenschrauben 4 × 40, 200 Stück', 'Verzinkt, Kreuzschlitz', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('MAT', 'M-30002', 'Installationskabel NYM-J 3 × 1,5 mm², 50 m', 'Mantelleitung für die Hausinstallation', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('MAT', 'M-30003', 'Holzleim 750 g', 'Wasserfest nach D3', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('LIZ', 'L-40001', 'Bürosoftware, Jahreslizenz', 'Je Benutzer', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('LIZ', 'L-40002', 'Virenschutz, 5 Geräte', 'Laufzeit 12 Monate', 'REG');

-- Inventory objects: the object row first, then its inventory row under the same key
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0001', 'Notebook 14 Zoll', '16 GB RAM, 512 GB SSD', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0002', 'Notebook 14 Zoll', '16 GB RAM, 512 GB SSD', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0003', 'Notebook 15,6 Zoll', '32 GB RAM, 1 TB SSD, Entwicklung', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0004', 'Monitor 27 Zoll', 'WQHD, höhenverstellbar', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0005', 'Monitor 27 Zoll', 'WQHD, höhenverstellbar', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0006', 'Farblaserdrucker', 'A4, Duplex, Netzwerk', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0007', 'Server 2 HE', '2 × 8 Kerne, 128 GB RAM, RAID 10', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0008', 'Netzwerk-Switch 24 Port', 'Gigabit, verwaltbar', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0009', 'Schreibtisch höhenverstellbar', '160 × 80 cm, elektrisch', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0010', 'Bürodrehstuhl', 'Ergonomisch, mit Armlehnen', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0011', 'Aktenschrank abschließbar', 'Stahl, 5 Ordnerhöhen', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0012', 'Beamer Full HD', 'Für den Besprechungsraum', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0013', 'Kaffeevollautomat', 'Küche, 2. Obergeschoss', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0014', 'Firmenwagen Kombi', 'Dienstfahrzeug, Benzin', 'REG');
insert into OBJ_OBJECT (ID_TYPE, NUMBER, NAME, DESCRIPTION, ID_VATTYPE) values ('INV', 'INV-0015', 'Photovoltaikanlage 9,8 kWp', 'Dachanlage Lagerhalle mit Speicher', 'NST');

insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'NB-5CG2341K7Q', '2023-02-14', 'Büro 1.12' from OBJ_OBJECT where NUMBER = 'INV-0001';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'NB-5CG2341K8R', '2023-02-14', 'Büro 1.14' from OBJ_OBJECT where NUMBER = 'INV-0002';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'NB-PF4XK2M9', '2024-09-02', 'Büro 2.03' from OBJ_OBJECT where NUMBER = 'INV-0003';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'MON-27Q-110482', '2023-02-20', 'Büro 1.12' from OBJ_OBJECT where NUMBER = 'INV-0004';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'MON-27Q-110517', '2023-02-20', 'Büro 1.14' from OBJ_OBJECT where NUMBER = 'INV-0005';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'PRN-CL4-77310', '2022-11-07', 'Flur 1. OG' from OBJ_OBJECT where NUMBER = 'INV-0006';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'SRV-2U-A19C044', '2022-05-30', 'Serverraum' from OBJ_OBJECT where NUMBER = 'INV-0007';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'SW24-0093F1', '2022-05-30', 'Serverraum' from OBJ_OBJECT where NUMBER = 'INV-0008';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, null, '2021-08-16', 'Büro 1.12' from OBJ_OBJECT where NUMBER = 'INV-0009';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, null, '2021-08-16', 'Büro 1.12' from OBJ_OBJECT where NUMBER = 'INV-0010';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, null, '2020-03-02', 'Archiv' from OBJ_OBJECT where NUMBER = 'INV-0011';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'BM-FHD-552907', '2024-01-22', 'Besprechungsraum' from OBJ_OBJECT where NUMBER = 'INV-0012';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'KVA-881230', '2025-06-10', 'Küche 2. OG' from OBJ_OBJECT where NUMBER = 'INV-0013';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'WVWZZZ3CZPE512873', '2023-04-03', 'Hof, Stellplatz 4' from OBJ_OBJECT where NUMBER = 'INV-0014';
insert into OBJ_INVENTORY (ID, NUMBER_SERIAL, DATE_ACQUIRED, LOCATION) select ID, 'PV-LH-2023-01', '2023-03-15', 'Dach Lagerhalle' from OBJ_OBJECT where NUMBER = 'INV-0015';

-- Weekdays (ISO 8601 numbering)
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (1, 'Mo', 'Montag');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (2, 'Di', 'Dienstag');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (3, 'Mi', 'Mittwoch');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (4, 'Do', 'Donnerstag');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (5, 'Fr', 'Freitag');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (6, 'Sa', 'Samstag');
insert into CAL_WEEKDAY (ID, TOKEN, NAME) values (7, 'So', 'Sonntag');

-- Months
insert into CAL_MONTH (ID, TOKEN, NAME) values (1, 'Jan', 'Januar');
insert into CAL_MONTH (ID, TOKEN, NAME) values (2, 'Feb', 'Februar');
insert into CAL_MONTH (ID, TOKEN, NAME) values (3, 'Mär', 'März');
insert into CAL_MONTH (ID, TOKEN, NAME) values (4, 'Apr', 'April');
insert into CAL_MONTH (ID, TOKEN, NAME) values (5, 'Mai', 'Mai');
insert into CAL_MONTH (ID, TOKEN, NAME) values (6, 'Jun', 'Juni');
insert into CAL_MONTH (ID, TOKEN, NAME) values (7, 'Jul', 'Juli');
insert into CAL_MONTH (ID, TOKEN, NAME) values (8, 'Aug', 'August');
insert into CAL_MONTH (ID, TOKEN, NAME) values (9, 'Sep', 'September');
insert into CAL_MONTH (ID, TOKEN, NAME) values (10, 'Okt', 'Oktober');
insert into CAL_MONTH (ID, TOKEN, NAME) values (11, 'Nov', 'November');
insert into CAL_MONTH (ID, TOKEN, NAME) values (12, 'Dez', 'Dezember');

-- Public holidays throughout Germany (statutory in every federal state); Easter-dependent
-- holidays by their distance from Easter Sunday. Reformation Day was a nationwide holiday
-- once, in its 500th anniversary year 2017.
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (1, 'Neujahr', 1, 1, null, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (2, 'Karfreitag', null, null, -2, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (3, 'Ostermontag', null, null, 1, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (4, 'Tag der Arbeit', 5, 1, null, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (5, 'Christi Himmelfahrt', null, null, 39, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (6, 'Pfingstmontag', null, null, 50, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (7, 'Tag der Deutschen Einheit', 10, 3, null, 1990, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (8, 'Reformationstag', 10, 31, null, 2017, 2017);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (9, '1. Weihnachtstag', 12, 25, null, null, null);
insert into CAL_HOLYDAY (ID, NAME, MONTHNO, DAYINMONTH, EASTER_OFFSET, YEAR_BEG, YEAR_END) values (10, '2. Weihnachtstag', 12, 26, null, null, null);

-- Calendar days of the years 2024 to 2027 with weekends, holidays and bridge days
call CAL_DAY_FILL('2024-01-01', '2027-12-31');
