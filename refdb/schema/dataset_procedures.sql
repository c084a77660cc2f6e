-- Procedures of the data-set database other than the trial balances.

SET TERM ^ ;

-- Ends the open process-history record of a job: the operator's OPINF rows
-- of that job move to OPINFLOG with the given state and leave OPINF. A job
-- opening calls it with "エラー終了", so a record left by a run that never
-- closed is logged as an abnormal end; the closing call passes "正常終了".
CREATE OR ALTER PROCEDURE OPINF_DELETE (
  OPCODE   INTEGER,
  JOBNAME  VARCHAR(100),
  STATE    VARCHAR(20))
AS
BEGIN
  INSERT INTO OPINFLOG (OPCODE, JOBNAME, PCNAME, OPENTIME, CLOSETIME, STATE)
    SELECT O.OPCODE, O.JOBNAME, O.PCNAME, O.OPENTIME, CURRENT_TIMESTAMP, COALESCE(:STATE, '')
      FROM OPINF O
     WHERE O.OPCODE = :OPCODE AND O.JOBNAME = :JOBNAME;
  DELETE FROM OPINF WHERE OPCODE = :OPCODE AND JOBNAME = :JOBNAME;
END
^

SET TERM ; ^
COMMIT;
