-- Procedures of the system database: password setting, the log-on check,
-- data-list slots and the server file operations.

CREATE EXCEPTION ZR_NO_OPERATOR 'No such operator';
COMMIT;

SET TERM ^ ;

-- Sets an operator's password: a fresh random salt (the 32 hex digits of a
-- random UUID) and SHA-256(salt || password). Only salt and hash are kept.
CREATE OR ALTER PROCEDURE SP_OPERATOR_SETPASSWORD (
  GROUPID  INTEGER,
  OPCODE   INTEGER,
  PASWORD  VARCHAR(32))
AS
  DECLARE VARIABLE SALT VARCHAR(32) CHARACTER SET ASCII;
BEGIN
  SALT = REPLACE(UUID_TO_CHAR(GEN_UUID()), '-', '');
  UPDATE OPERATOR
     SET PWSALT = :SALT,
         PWHASH = SHA256_HEX(CAST(:SALT AS VARCHAR(32) CHARACTER SET OCTETS) ||
                             CAST(COALESCE(:PASWORD, '') AS VARCHAR(64) CHARACTER SET OCTETS))
   WHERE GROUPID = :GROUPID AND OPCODE = :OPCODE;
  IF (ROW_COUNT = 0) THEN
    EXCEPTION ZR_NO_OPERATOR;
END
^

-- The log-on check. One row:
--   NUM -1  unknown operator, no password set, or wrong password;
--   NUM -3  the operator is logged on from another computer (its row in
--           LOGONUSERLIST names another PCNAME);
--   NUM  0  logged on; the operator's data-set rights apply;
--   NUM  1  logged on; the operator may use every data set (ALLDATA 1).
-- LOGINCODE is the operator code and JOBLEVEL the operator's job level on
-- success, both 0 otherwise. A success records the log-on in LOGONUSERLIST
-- under the log-on code GROUPID * 10000 + OPCODE; a repeated log-on from the
-- same computer replaces its earlier record.
CREATE OR ALTER PROCEDURE LOGONUSERTEST (
  PCNAME      VARCHAR(64),
  GROUPID     INTEGER,
  OPCODE      INTEGER,
  APPVERSION  INTEGER,
  PASWORD     VARCHAR(32))
RETURNS (
  NUM        INTEGER,
  LOGINCODE  INTEGER,
  JOBLEVEL   INTEGER)
AS
  DECLARE VARIABLE SALT VARCHAR(32) CHARACTER SET ASCII;
  DECLARE VARIABLE STORED VARCHAR(64) CHARACTER SET ASCII;
  DECLARE VARIABLE LEVEL_ SMALLINT;
  DECLARE VARIABLE ALLDATA_ SMALLINT;
  DECLARE VARIABLE LCODE INTEGER;
BEGIN
  NUM = -1;
  LOGINCODE = 0;
  JOBLEVEL = 0;
  SELECT PWSALT, PWHASH, JOBLEVEL, ALLDATA FROM OPERATOR
   WHERE GROUPID = :GROUPID AND OPCODE = :OPCODE
    INTO :SALT, :STORED, :LEVEL_, :ALLDATA_;
  IF (ROW_COUNT = 0 OR SALT IS NULL OR STORED IS NULL OR PASWORD IS NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  IF (SHA256_HEX(CAST(:SALT AS VARCHAR(32) CHARACTER SET OCTETS) ||
                 CAST(:PASWORD AS VARCHAR(64) CHARACTER SET OCTETS)) <> STORED) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  LCODE = GROUPID * 10000 + OPCODE;
  IF (EXISTS (SELECT 1 FROM LOGONUSERLIST
               WHERE OPCODE = :LCODE AND PCNAME <> COALESCE(:PCNAME, ''))) THEN
  BEGIN
    NUM = -3;
    SUSPEND;
    EXIT;
  END
  UPDATE OR INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME, APPVERSION, LOGONTIME)
    VALUES (:LCODE, :GROUPID, :OPCODE, COALESCE(:PCNAME, ''), COALESCE(:APPVERSION, 0), CURRENT_TIMESTAMP)
    MATCHING (OPCODE);
  NUM = IIF(ALLDATA_ = 1, 1, 0);
  LOGINCODE = OPCODE;
  JOBLEVEL = LEVEL_;
  SUSPEND;
END
^

-- Creates the numbered slots 1..MAXCNT of a data place that do not exist
-- yet: place 0 is the main list DATALIST, places 1..99 rows of DATALIST_EX.
-- A slot's folder is PATH / "DATA" / the four-digit slot number in place 0
-- and PATH / the four-digit slot number in the other places (a folder below
-- a "DATA" folder belongs to the main list), with the separator PATH itself
-- uses. Returns one row per slot created. The group is the system's group
-- identifier 10000.
CREATE OR ALTER PROCEDURE SP_DATALIST_INSERT (
  PLACE   INTEGER,
  PATH    VARCHAR(255),
  MAXCNT  INTEGER)
RETURNS (
  REC  INTEGER)
AS
  DECLARE VARIABLE SEP VARCHAR(1);
  DECLARE VARIABLE BASE VARCHAR(255);
  DECLARE VARIABLE N INTEGER = 1;
  DECLARE VARIABLE FOLDER VARCHAR(255);
BEGIN
  SEP = IIF(POSITION('/' IN COALESCE(PATH, '')) > 0, '/', '\');
  BASE = COALESCE(PATH, '');
  IF (BASE <> '' AND RIGHT(BASE, 1) = SEP) THEN BASE = LEFT(BASE, CHAR_LENGTH(BASE) - 1);
  WHILE (N <= COALESCE(MAXCNT, 0)) DO
  BEGIN
    FOLDER = BASE || SEP || IIF(PLACE = 0, 'DATA' || SEP, '') || LPAD(N, 4, '0');
    IF (PLACE = 0) THEN
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM DATALIST WHERE GROUPID = 10000 AND REC = :N)) THEN
      BEGIN
        INSERT INTO DATALIST (GROUPID, REC, PASNAME) VALUES (10000, :N, :FOLDER);
        REC = N;
        SUSPEND;
      END
    END
    ELSE
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM DATALIST_EX
                       WHERE DATAPLACEREC = :PLACE AND GROUPID = 10000 AND REC = :N)) THEN
      BEGIN
        INSERT INTO DATALIST_EX (DATAPLACEREC, GROUPID, REC, PASNAME) VALUES (:PLACE, 10000, :N, :FOLDER);
        REC = N;
        SUSPEND;
      END
    END
    N = N + 1;
  END
END
^

-- File operations on the database server ("FEXIST", "FCOPY", "FDEL"): the
-- stand-in kept where the server's file-operations module (the UDR module
-- zr_fileop, declared by system_file_operations.sql) is not installed when
-- the database is built. PSQL has no access to the server's file system.
-- "FEXIST" is answered for database files, which are all the program asks
-- about: the server attaches the file as an external data source, so WBOOL is
-- 1 when a database the server can open is there. Copying and deleting answer
-- WBOOL 0 ("not done"). The external attachment lasts as long as the asking
-- one, so the program asks on an attachment of its own.
CREATE OR ALTER PROCEDURE FILEOPERATION (
  MODE       VARCHAR(10),
  FILEPATH1  VARCHAR(255),
  FILEPATH2  VARCHAR(255))
RETURNS (
  WBOOL  INTEGER)
AS
DECLARE VARIABLE X INTEGER;
BEGIN
  WBOOL = 0;
  IF (UPPER(MODE) = 'FEXIST' AND TRIM(COALESCE(FILEPATH1, '')) <> '') THEN
  BEGIN
    EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' ON EXTERNAL DATA SOURCE :FILEPATH1 INTO :X;
    WBOOL = 1;
    WHEN ANY DO WBOOL = 0;
  END
  SUSPEND;
END
^

-- Folder operations on the database server ("DEXIST", "MKDIR", "RMDIR"): the
-- stand-in like FILEOPERATION's; not possible from PSQL, answered with WBOOL 0.
CREATE OR ALTER PROCEDURE DIRECTORYTEST (
  MODE       VARCHAR(10),
  FILEPATH1  VARCHAR(255))
RETURNS (
  WBOOL  INTEGER)
AS
BEGIN
  WBOOL = 0;
  SUSPEND;
END
^

-- The short (8.3) form of a file name on the server. The server's file
-- systems have no short names, so the name is its own short form.
CREATE OR ALTER PROCEDURE LONGTOSHORTFILENAME (
  LONGNAME  VARCHAR(255))
RETURNS (
  SHORTNAME  VARCHAR(255))
AS
BEGIN
  SHORTNAME = COALESCE(LONGNAME, '');
  SUSPEND;
END
^

SET TERM ; ^
COMMIT;
