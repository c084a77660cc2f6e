#!/usr/bin/env python3
"""Writes trial_balance.sql and trial_balance_facility.sql.

The trial-balance procedures share one long column list (opening, 16 debit
and 16 credit period totals, previous-year and pre-start columns), so they are
generated rather than written by hand. Run from this folder after a change:
    python3 gen_trial_balance.py
"""

P16 = range(1, 17)
KAR = [f"KAR{k:02d}" for k in P16]
KAS = [f"KAS{k:02d}" for k in P16]
ZANM = [f"ZANM{k:02d}" for k in range(0, 16)]
ZANP = [f"ZANP{k:02d}" for k in range(1, 15)]
AMOUNT_COLS = ["KAISIZAN"] + KAR + KAS + ["KISHU1"] + ZANM + ["KISHU0"] + ZANP

OUT_COLS = (
    [("GROUPM1", "VARCHAR(4)"), ("GROUPM2", "VARCHAR(4)"), ("GROUPM3", "VARCHAR(4)"),
     ("GROUPR1", "VARCHAR(4)"), ("GROUPR2", "VARCHAR(4)"), ("USERCODE", "VARCHAR(10)"),
     ("KCODE", "VARCHAR(10)"), ("KNAME", "VARCHAR(40)"), ("BSPL", "CHAR(1)"),
     ("TAISHAKU", "SMALLINT"), ("HOJCNT", "INTEGER"), ("MSTREC", "INTEGER"), ("SUBREC", "INTEGER")]
    + [(c, "NUMERIC(18,4)") for c in AMOUNT_COLS]
    + [("HCODE", "VARCHAR(10)"), ("HNAME", "VARCHAR(40)")]
)
NAMES = [c for c, _ in OUT_COLS]


def returns_clause():
    return "RETURNS (\n" + ",\n".join(f"  {c} {t}" for c, t in OUT_COLS) + ")\n"


def journal_filter(alias):
    a = alias
    return (f"{a}.DELFLG = 0"
            f" AND (:SCODE = '' OR {a}.SCODE = :SCODE)"
            f" AND (:BCODE = '' OR {a}.BCODE = :BCODE)"
            f" AND (:SGROUP = '' OR {a}.SCODE IN (SELECT G.SCODE FROM SISETUGROUPLIST G WHERE G.GCODE = :SGROUP))"
            f" AND (:BGROUP = '' OR {a}.BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :BGROUP))"
            f" AND (:JIGYOU = 0 OR {a}.SCODE IN (SELECT M.SCODE FROM SISETUMST M WHERE BIN_AND(M.MB_JIGYOU, :JIGYOU) <> 0))")


def core():
    sums = []
    for k in P16:
        sums.append(f"COALESCE(SUM(IIF(J.TAISHAKU = 1 AND J.KIKAN = {k}, J.AMT, 0)), 0)")
    for k in P16:
        sums.append(f"COALESCE(SUM(IIF(J.TAISHAKU = 2 AND J.KIKAN = {k}, J.AMT, 0)), 0)")
    prev = [f"COALESCE(SUM(IIF(Z.KIKAN = {16 - i}, Z.ZAN, 0)), 0)" for i in range(0, 16)]
    pre = [f"COALESCE(SUM(IIF(Z.KIKAN = {k}, Z.ZAN, 0)), 0)" for k in range(1, 15)]
    zanp_clear = "\n".join(
        f"    IF (NBEFORE < {k}) THEN ZANP{k:02d} = 0;" for k in range(1, 15))
    zanp_sum = " + ".join(f"ZANP{k:02d}" for k in range(1, 15))
    tax_add = "\n".join(f"      {c} = {c} + T{c};" for c in KAR + KAS)
    tax_vars = "\n".join(f"  DECLARE VARIABLE T{c} NUMERIC(18,4);" for c in KAR + KAS)
    return f"""-- The trial balance of the fiscal year, one row per account in use:
-- the opening balance (KAISIZAN), the debit (KARnn) and credit (KASnn)
-- totals of periods 1-16 from the journal, the previous year's opening
-- (KISHU1) and period movements (ZANM15 = period 1 ... ZANM00 = period
-- 16), and for a data set whose bookkeeping starts after the first fiscal
-- month the balance at the start of the fiscal year (KISHU0) and the stored
-- movements of the periods before the first booked month (ZANP01 ...);
-- KAISIZAN is then the balance at the first booked month.
--
-- TAX 0: amounts including consumption tax, as entered. TAX 1: amounts
-- excluding it; the tax of each journal side goes to the output-tax
-- account (仮受消費税) for sales-side tax codes 100-499 and to the input-tax
-- account (仮払消費税) for purchase codes 500-599, on the side of the entry.
--
-- Filters (empty or 0 for none): facility SCODE, department BCODE, facility
-- group SGROUP, department group BGROUP, business-kind bits JIGYOU. A
-- filtered balance has no opening or stored columns: they belong to the
-- whole data set.
CREATE OR ALTER PROCEDURE SP_SISANHYO_CORE (
  TAX     INTEGER,
  SCODE   VARCHAR(10),
  BCODE   VARCHAR(10),
  SGROUP  VARCHAR(10),
  BGROUP  VARCHAR(10),
  JIGYOU  INTEGER)
{returns_clause()}AS
  DECLARE VARIABLE KARIUKE VARCHAR(10) = '';
  DECLARE VARIABLE KARIBARAI VARCHAR(10) = '';
  DECLARE VARIABLE KAISINO SMALLINT = 1;
  DECLARE VARIABLE NBEFORE INTEGER = 0;
  DECLARE VARIABLE FILTERED SMALLINT = 0;
{tax_vars}
BEGIN
  TAX = COALESCE(TAX, 0);
  SCODE = COALESCE(SCODE, ''); BCODE = COALESCE(BCODE, '');
  SGROUP = COALESCE(SGROUP, ''); BGROUP = COALESCE(BGROUP, '');
  JIGYOU = COALESCE(JIGYOU, 0);
  FILTERED = IIF(SCODE <> '' OR BCODE <> '' OR SGROUP <> '' OR BGROUP <> '' OR JIGYOU <> 0, 1, 0);
  SELECT KCODE FROM ACCDEF2 WHERE KNAME = '仮受消費税' INTO :KARIUKE;
  SELECT KCODE FROM ACCDEF2 WHERE KNAME = '仮払消費税' INTO :KARIBARAI;
  SELECT KAISINO FROM ACCDEF1 WHERE REC = 1 INTO :KAISINO;
  -- periods before the first booked month (quarter closings included)
  NBEFORE = DECODE(KAISINO, 2, 1, 3, 2, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 9, 10, 10, 12, 11, 13, 12, 14, 0);
  HOJCNT = 0;
  HCODE = '';
  HNAME = '';
  FOR SELECT K.GROUPM1, K.GROUPM2, K.GROUPM3, K.GROUPR1, K.GROUPR2, K.USERCODE, K.KCODE,
             K.KNAME, K.BSPL, K.TAISHAKU, K.MSTREC, K.SUBREC, K.KAISIZAN, K.KISHU1
        FROM KAMOKUMST K
       WHERE K.USE = 1
       ORDER BY K.GROUPM1, K.SUBREC, K.KCODE
        INTO :GROUPM1, :GROUPM2, :GROUPM3, :GROUPR1, :GROUPR2, :USERCODE, :KCODE,
             :KNAME, :BSPL, :TAISHAKU, :MSTREC, :SUBREC, :KAISIZAN, :KISHU1
  DO
  BEGIN
    SELECT
      {(","+chr(10)+"      ").join(sums)}
    FROM (
      SELECT W.TAISHAKU, W.KIKAN, W.KINGAKU - IIF(:TAX = 1, W.ZEIGAKU, 0) AS AMT
        FROM SIWAKE W
       WHERE W.KCODE = :KCODE AND {journal_filter("W")}
    ) J
    INTO {", ".join(":" + c for c in KAR + KAS)};

    -- Tax-excluded figures move the tax of every entry to the two tax
    -- accounts. Asked only for those accounts: the search runs over the
    -- whole journal.
    IF (TAX = 1 AND (KCODE = KARIUKE OR KCODE = KARIBARAI)) THEN
    BEGIN
      SELECT
        {(","+chr(10)+"        ").join(sums)}
      FROM (
        SELECT W.TAISHAKU, W.KIKAN, W.ZEIGAKU AS AMT
          FROM SIWAKE W
         WHERE ((:KCODE = :KARIUKE AND W.TAXCODE BETWEEN 100 AND 499)
             OR (:KCODE = :KARIBARAI AND W.TAXCODE BETWEEN 500 AND 599))
           AND W.ZEIGAKU <> 0 AND {journal_filter("W")}
      ) J
      INTO {", ".join(":T" + c for c in KAR + KAS)};
{tax_add}
    END

    SELECT
      {(","+chr(10)+"      ").join(prev)}
    FROM KAMOKUZAN Z
    WHERE Z.KCODE = :KCODE AND Z.KUBUN = 1
    INTO {", ".join(":" + c for c in ZANM)};

    SELECT
      {(","+chr(10)+"      ").join(pre)}
    FROM KAMOKUZAN Z
    WHERE Z.KCODE = :KCODE AND Z.KUBUN = 2
    INTO {", ".join(":" + c for c in ZANP)};
{zanp_clear}
    -- A mid-year start: the stored opening is the balance at the start of
    -- the fiscal year, which is what the statement's opening column shows
    -- (KISHU0). The opening the period columns continue from is the balance
    -- at the first booked month: the stored opening plus the movements
    -- carried over from before it (for profit-and-loss accounts, the
    -- year's amounts so far).
    KISHU0 = KAISIZAN;
    KAISIZAN = KAISIZAN + {zanp_sum};

    IF (FILTERED = 1) THEN
    BEGIN
      KAISIZAN = 0; KISHU1 = 0; KISHU0 = 0;
      {" ".join(c + " = 0;" for c in ZANM)}
      {" ".join(c + " = 0;" for c in ZANP)}
    END
    SUSPEND;
  END
END
^
"""


def wrapper(name, params, call, comment):
    plist = ",\n".join(f"  {p} {t}" for p, t in params)
    cols = ", ".join(NAMES)
    into = ", ".join(":" + c for c in NAMES)
    return f"""{comment}CREATE OR ALTER PROCEDURE {name} (
{plist})
{returns_clause()}AS
BEGIN
  FOR SELECT {cols}
        FROM SP_SISANHYO_CORE({call})
        INTO {into}
  DO SUSPEND;
END
^
"""


V10 = "VARCHAR(10)"
ORDINARY = [
    ("SP_SISANHYO_KESSAN", [("TAX", "INTEGER"), ("ZENTAX", "INTEGER")], ":TAX, '', '', '', '', 0",
     "-- The settlement trial balance of the blue-return statements. ZENTAX\n"
     "-- (1 or -1) is accepted for the previous-year columns, which are stored\n"
     "-- figures and delivered either way.\n"),
    ("SP_SISANHYO", [("TAX", "INTEGER"), ("SCODE", V10), ("SITENGROUP", V10)], ":TAX, :SCODE, '', :SITENGROUP, '', 0",
     "-- Whole data, one facility or a facility group.\n"),
    ("SP_SISANHYO_BUMONGOKEI", [("TAX", "INTEGER"), ("BCODE", V10)], ":TAX, '', :BCODE, '', '', 0",
     "-- One department.\n"),
    ("SP_SISANHYO_BUMON", [("TAX", "INTEGER"), ("HAIBUN", "INTEGER"), ("SCODE", V10), ("BCODE", V10)],
     ":TAX, :SCODE, :BCODE, '', '', 0",
     "-- A facility's department. Common costs are not apportioned (HAIBUN is\n"
     "-- accepted and has no effect).\n"),
]
for suffix in ("A4", "A3"):
    ORDINARY += [
        (f"SP_SISANHYO_{suffix}", [("TAX", "INTEGER"), ("SCODE", V10), ("SITENGROUP", V10)],
         ":TAX, :SCODE, '', :SITENGROUP, '', 0", f"-- The {suffix} form of SP_SISANHYO.\n"),
        (f"SP_SISANHYO_BUMONGOKEI_{suffix}", [("TAX", "INTEGER"), ("BCODE", V10)], ":TAX, '', :BCODE, '', '', 0",
         f"-- The {suffix} form of SP_SISANHYO_BUMONGOKEI.\n"),
        (f"SP_SISANHYO_BUMON_{suffix}", [("TAX", "INTEGER"), ("HAIBUN", "INTEGER"), ("SCODE", V10), ("BCODE", V10)],
         ":TAX, :SCODE, :BCODE, '', '', 0", f"-- The {suffix} form of SP_SISANHYO_BUMON.\n"),
    ]
# Facility-layout procedures whose names no ordinary procedure uses.
ORDINARY += [
    ("SP_SISETUHIKAKU_SISANHYO",
     [("SCODE", V10), ("GCODE", V10), ("TAX", "INTEGER"), ("JIGYOU", "INTEGER"), ("FLAG", "INTEGER")],
     ":TAX, :SCODE, '', :GCODE, '', :JIGYOU",
     "-- Facility comparison: all facilities, one facility, one facility group or\n"
     "-- one business kind. FLAG 1 (per-facility columns) is accepted and gives\n"
     "-- the same rows.\n"),
    ("SP_SISANHYO_BUMONGOKEI_KS", [("TAX", "INTEGER"), ("BCODE", V10)], ":TAX, '', :BCODE, '', '', 0",
     "-- One department, facility layout.\n"),
    ("SP_SISANHYO_SISETU", [("SCODE", V10), ("TAX", "INTEGER")], ":TAX, :SCODE, '', '', '', 0",
     "-- One facility.\n"),
    ("SP_SISANHYO_GROUP", [("GCODE", V10), ("TAX", "INTEGER")], ":TAX, '', '', :GCODE, '', 0",
     "-- One facility group.\n"),
]
for suffix in ("A4", "A3"):
    ORDINARY.append(
        (f"SP_SISANHYO_JIGYOBETUBUMON_{suffix}",
         [("SCODE", V10), ("BCODE", V10), ("TAX", "INTEGER"), ("HAIBUN", "INTEGER")],
         ":TAX, :SCODE, :BCODE, '', '', 0", f"-- Departments by business kind, {suffix} form.\n"))

# Medical corporations with facility codes call these names with other
# parameter lists; their databases get these versions instead.
FACILITY = [
    ("SP_SISANHYO", [("SCODE", V10), ("TAX", "INTEGER"), ("JIGYOU", "INTEGER")], ":TAX, :SCODE, '', '', '', :JIGYOU",
     "-- Whole data, or one business kind (JIGYOU bits; 0 all).\n"),
    ("SP_SISANHYO_BUMONGOKEI", [("TAX", "INTEGER"), ("BCODE", V10), ("JIGYOU", "INTEGER")],
     ":TAX, '', :BCODE, '', '', :JIGYOU", "-- One department, optionally one business kind.\n"),
    ("SP_SISANHYO_BUMON", [("SCODE", V10), ("BCODE", V10), ("TAX", "INTEGER"), ("HAIBUN", "INTEGER")],
     ":TAX, :SCODE, :BCODE, '', '', 0", "-- A facility's department (HAIBUN has no effect).\n"),
]
for suffix in ("A4", "A3"):
    FACILITY += [
        (f"SP_SISANHYO_{suffix}", [("SCODE", V10), ("TAX", "INTEGER"), ("JIGYOU", "INTEGER")],
         ":TAX, :SCODE, '', '', '', :JIGYOU", f"-- The {suffix} form of SP_SISANHYO.\n"),
        (f"SP_SISANHYO_BUMON_{suffix}", [("SCODE", V10), ("BCODE", V10), ("TAX", "INTEGER"), ("HAIBUN", "INTEGER")],
         ":TAX, :SCODE, :BCODE, '', '', 0", f"-- The {suffix} form of SP_SISANHYO_BUMON.\n"),
    ]

HEADER = "-- Generated by gen_trial_balance.py; edit the generator, not this file.\n\n"

with open("trial_balance.sql", "w", encoding="utf-8") as f:
    f.write(HEADER + "SET TERM ^ ;\n\n")
    f.write(core() + "\n")
    for name, params, call, comment in ORDINARY:
        f.write(wrapper(name, params, call, comment) + "\n")
    f.write("SET TERM ; ^\nCOMMIT;\n")

with open("trial_balance_facility.sql", "w", encoding="utf-8") as f:
    f.write(HEADER + "-- Applied after trial_balance.sql to the databases of medical corporations\n"
            "-- with facility codes (data type 3, code type 1).\n\nSET TERM ^ ;\n\n")
    for name, params, call, comment in FACILITY:
        f.write(wrapper(name, params, call, comment) + "\n")
    f.write("SET TERM ; ^\nCOMMIT;\n")
