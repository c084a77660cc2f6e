-- The server's file operations, run by the UDR module zr_fileop (udr/ of the
-- sources) inside the database server. They replace the PSQL stand-ins of
-- system_procedures.sql with the same parameters and the same row. Declaring
-- them loads the module, so this script runs only where the module is
-- installed; a database declaring them still opens where it is not, and only
-- a call of the two procedures fails there.
SET TERM ^ ;

-- "FEXIST" (a regular file is there), "FCOPY" (FILEPATH1 copied onto
-- FILEPATH2), "FDEL" (a file deleted): WBOOL 1 when done.
CREATE OR ALTER PROCEDURE FILEOPERATION (
  MODE       VARCHAR(10),
  FILEPATH1  VARCHAR(255),
  FILEPATH2  VARCHAR(255))
RETURNS (
  WBOOL  INTEGER)
EXTERNAL NAME 'zr_fileop!file_operation'
ENGINE UDR
^

-- "DEXIST" (a folder is there), "MKDIR" (the folder and its missing parents
-- made), "RMDIR" (a folder removed with its contents): WBOOL 1 when done.
CREATE OR ALTER PROCEDURE DIRECTORYTEST (
  MODE       VARCHAR(10),
  FILEPATH1  VARCHAR(255))
RETURNS (
  WBOOL  INTEGER)
EXTERNAL NAME 'zr_fileop!directory_test'
ENGINE UDR
^

SET TERM ; ^
COMMIT;
