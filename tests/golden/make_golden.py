#!/usr/bin/env python3
"""Works out the expected intermediate files of the demo data sets straight
from their descriptions in refdb/demo/*.json: opening balances, monthly
templates, journal entries, movements before the first booked month,
breakdown tables and basic settings. Covers the general statement (code types
1 and 3, income kinds 1 and 2), the real-estate statement (code type 2,
income kind 3) and the agricultural statement (code type 4, income kind 4).
It never runs the exporter. Writes tests/golden/<name>.xml (UTF-8).

Usage: python3 tests/golden/make_golden.py           (from the repository root)
       python3 tests/golden/make_golden.py --check   works them out into a
           temporary folder and compares them with the files kept here byte
           for byte (exit 1 naming each that differs), so that a golden file
           edited by hand does not go unnoticed
"""
import difflib
import json
import os
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# (description, golden name, income kind)
CASES = [
    ("01_general_manufacturing.json", "01_general_manufacturing", 1),
    ("02_other_writer.json", "02_other_writer", 2),
    ("06_clinic_midyear.json", "06_clinic_midyear", 1),
    ("03_real_estate.json", "03_real_estate", 3),
    ("04_agriculture.json", "04_agriculture", 4),
]

# Default names and balance sides of the general account chart, by (group, line).
# Sides: 1 debit row, 2 credited contra row, 3 credit row.
CHART = {}
for i, n in enumerate(["現金", "当座預金", "定期預金", "その他の預金", "受取手形", "売掛金", "有価証券", "棚卸資産",
                       "前払金", "貸付金", "建物", "建物附属設備", "機械装置", "車両運搬具", "工具器具備品", "土地"], 1):
    CHART[("1100", i)] = (n, 1)
CHART[("1100", 24)] = ("事業主貸", 1)
for i, n in enumerate(["支払手形", "買掛金", "借入金", "未払金", "前受金", "預り金"], 1):
    CHART[("2100", i)] = (n, 3)
CHART[("2100", 14)] = ("貸倒引当金", 3)
CHART[("2100", 22)] = ("事業主借", 3)
CHART[("2100", 23)] = ("元入金", 3)
CHART[("4100", 1)] = ("売上(収入)金額", 3)
CHART[("4100", 2)] = ("家事消費等", 3)
CHART[("4100", 3)] = ("雑収入", 3)
CHART[("5100", 1)] = ("期首商品(製品)棚卸高", 1)
CHART[("5200", 1)] = ("仕入金額", 1)
CHART[("5300", 1)] = ("期末商品(製品)棚卸高", 2)
CHART[("5510", 1)] = ("期首原材料棚卸高", 1)
CHART[("5520", 1)] = ("原材料仕入高", 1)
CHART[("5530", 1)] = ("期末原材料棚卸高", 2)
CHART[("5600", 1)] = ("労務費", 1)
for i, n in enumerate(["外注工賃", "電力費", "水道光熱費", "修繕費", "減価償却費"], 1):
    CHART[("5700", i)] = (n, 1)
CHART[("5700", 14)] = ("雑費", 1)
CHART[("5810", 1)] = ("期首半製品・仕掛品棚卸高", 1)
CHART[("5820", 1)] = ("期末半製品・仕掛品棚卸高", 2)
for i, n in enumerate(["租税公課", "荷造運賃", "水道光熱費", "旅費交通費", "通信費", "広告宣伝費", "接待交際費",
                       "損害保険料", "修繕費", "消耗品費", "減価償却費", "福利厚生費", "給料賃金", "外注工賃",
                       "利子割引料", "地代家賃", "貸倒金"], 1):
    CHART[("6100", i)] = (n, 1)
CHART[("6100", 24)] = ("雑費", 1)
CHART[("7100", 1)] = ("貸倒引当金戻入", 3)
CHART[("7200", 1)] = ("専従者給与", 1)
CHART[("7200", 2)] = ("貸倒引当金繰入", 1)
# Spare lines: no name of their own, the side of their section.
for g, lines, side in (("1100", range(17, 24), 1), ("2100", range(7, 14), 3), ("2100", range(15, 22), 3),
                       ("5700", range(6, 14), 1), ("6100", range(18, 24), 1), ("7100", range(2, 4), 3),
                       ("7200", range(3, 5), 1)):
    for i in lines:
        CHART[(g, i)] = ("", side)

# The real-estate chart (code type 2).
RE_CHART = {}
for i, n in enumerate(["現金", "普通預金", "定期預金", "その他の預金", "受取手形", "未収賃貸料", "未収金", "有価証券",
                       "前払金", "貸付金", "建物", "建物附属設備", "構築物", "船舶", "工具器具備品", "土地", "借地権",
                       "公共施設負担金"], 1):
    RE_CHART[("1100", i)] = (n, 1)
RE_CHART[("1100", 24)] = ("事業主貸", 1)
for i, n in enumerate(["借入金", "未払金", "保証金・敷金"], 1):
    RE_CHART[("2100", i)] = (n, 3)
RE_CHART[("2100", 22)] = ("事業主借", 3)
RE_CHART[("2100", 23)] = ("元入金", 3)
for i, n in enumerate(["賃貸料", "礼金・権利金・更新料", ""], 1):
    RE_CHART[("4100", i)] = (n, 3)
for i, n in enumerate(["租税公課", "損害保険料", "修繕費", "減価償却費", "借入金利子", "地代家賃", "給料賃金"], 1):
    RE_CHART[("6100", i)] = (n, 1)
RE_CHART[("6100", 13)] = ("その他の経費", 1)
RE_CHART[("7200", 1)] = ("専従者給与", 1)
for g, lines, side in (("1100", range(19, 24), 1), ("2100", range(4, 22), 3), ("6100", range(8, 13), 1)):
    for i in lines:
        RE_CHART[(g, i)] = ("", side)

# The agricultural chart (code type 4).
AG_CHART = {}
for i, n in enumerate(["現金", "普通預金", "定期預金", "その他の預金", "売掛金", "未収金", "有価証券", "農産物等",
                       "未収穫農産物等", "未成熟の果樹・牛馬等", "肥料その他の貯蔵品", "前払金", "貸付金",
                       "建物・構築物", "農機具等", "果樹・牛馬等", "土地", "土地改良事業受益者負担金"], 1):
    AG_CHART[("1100", i)] = (n, 1)
AG_CHART[("1100", 24)] = ("事業主貸", 1)
for i, n in enumerate(["買掛金", "借入金", "未払金", "前受金", "預り金"], 1):
    AG_CHART[("2100", i)] = (n, 3)
AG_CHART[("2100", 14)] = ("貸倒引当金", 3)
AG_CHART[("2100", 22)] = ("事業主借", 3)
AG_CHART[("2100", 23)] = ("元入金", 3)
for i, n in enumerate(["販売金額", "家事・事業消費金額", "雑収入"], 1):
    AG_CHART[("4100", i)] = (n, 3)
AG_CHART[("5100", 1)] = ("農産物の期首棚卸高", 1)
AG_CHART[("5300", 1)] = ("農産物の期末棚卸高", 2)
for i, n in enumerate(["租税公課", "種苗費", "素畜費", "肥料費", "飼料費", "農具費", "農薬・衛生費", "諸材料費",
                       "修繕費", "動力光熱費", "作業用衣料費", "農業共済掛金", "減価償却費", "荷造運賃手数料",
                       "雇人費", "利子割引料", "地代・賃借料", "土地改良費"], 1):
    AG_CHART[("6100", i)] = (n, 1)
AG_CHART[("6100", 23)] = ("雑費", 1)
AG_CHART[("6110", 1)] = ("農産物以外の期首棚卸高", 1)
AG_CHART[("6120", 1)] = ("農産物以外の期末棚卸高", 2)
AG_CHART[("6130", 1)] = ("果樹牛馬等の育成費用", 2)
AG_CHART[("7100", 1)] = ("貸倒引当金戻入", 3)
AG_CHART[("7200", 1)] = ("専従者給与", 1)
AG_CHART[("7200", 2)] = ("貸倒引当金繰入", 1)
for g, lines, side in (("1100", range(19, 24), 1), ("2100", range(6, 14), 3), ("2100", range(15, 22), 3),
                       ("6100", range(19, 23), 1), ("7100", range(2, 4), 3), ("7200", range(3, 5), 1)):
    for i in lines:
        AG_CHART[(g, i)] = ("", side)

# Code type → chart; code types 1 and 3 share the general chart.
CHARTS = {1: CHART, 2: RE_CHART, 3: CHART, 4: AG_CHART}


def fit(text, width):
    """Fits a name to `width` Shift_JIS bytes without splitting a double-byte
    character, then trims blanks (the statement's item-name rule)."""
    b = text.encode("cp932")
    out = bytearray()
    i = 0
    while i < len(b) and len(out) < width:
        c = b[i]
        double = 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC
        if double:
            if len(out) + 2 > width:
                break
            out += b[i:i + 2]
            i += 2
        else:
            out.append(c)
            i += 1
    return out.decode("cp932").strip("".join(map(chr, range(33))))


def amount(v):
    """Whole yen, half away from zero; zero gives an empty text."""
    if v == 0:
        return ""
    n = int(abs(v) + 0.5)
    return ("-" if v < 0 else "") + str(n)


def count(v):
    return "" if not v else str(v)


class Dataset:
    def __init__(self, d):
        self.d = d
        b = d["basic"]
        self.kaisino = b.get("KAISINO", 1)
        chart = CHARTS.get(b["CODETYPE"], CHART)
        self.acc = {}
        for a in d["accounts"]:
            g, l = a["group"], a["line"]
            name, side = chart.get((g, l), ("", 1 if g < "2000" else 3))
            self.acc[a["code"]] = {
                "group": g, "line": l, "name": a.get("name", name), "side": a.get("side", side),
                "opening": a.get("opening", 0), "month": [0] * 13,
            }
            # Movements of the periods before the first booked month, in the
            # account's natural direction; periods 1-4 are months 1, 2, 3 and
            # the first quarter's closing (month 3), and so on.
            for k, v in enumerate(a.get("beforeStart", []), 1):
                self.acc[a["code"]]["month"][k - (k - 1) // 4] += v
        for m in d.get("monthly", []):
            months = m.get("months", list(range(max(1, self.kaisino), 13)))
            for fm in months:
                v = m["amounts"][fm - 1] if "amounts" in m else m["amount"]
                if v:
                    self.book(m["debit"], m["credit"], fm, v)
        start_month = int(b["KISHU"][5:7])
        for e in d.get("journal", []):
            fm = (int(e["date"][5:7]) - start_month) % 12 + 1
            self.book(e["debit"], e["credit"], fm, e["amount"])

    def book(self, debit, credit, month, v):
        for code, dr in ((debit, True), (credit, False)):
            a = self.acc[code]
            natural_debit = a["side"] in (1, 4)
            a["month"][month] += v if dr == natural_debit else -v

    def closing(self, a):
        return (a["opening"] if a["group"] < "4000" else 0) + sum(a["month"])

    def check_balanced(self):
        total = 0
        for a in self.acc.values():
            if a["group"] == "9900":
                continue
            s = 1 if a["side"] in (1, 4) else -1
            total += s * self.closing(a)
        assert total == 0, f"closing balances do not balance: {total}"

    def statement(self):
        pl = {i: ["", 0] for i in range(1, 46)}
        sales = [0] * 15
        purch = [0] * 15
        mfg = {i: ["", 0] for i in range(1, 27)}
        assets = {i: ["", 0, 0] for i in range(1, 26)}
        liab = {i: ["", 0, 0] for i in range(1, 26)}
        for code in sorted(self.acc, key=lambda c: (self.acc[c]["group"], self.acc[c]["line"], c)):
            a = self.acc[code]
            g, l, name = a["group"], a["line"], a["name"]
            amt = self.closing(a)
            ordinary = -1 if a["side"] in (2, 4) else 1
            contra = -1 if a["side"] in (1, 3) else 1
            if "1100" <= g <= "1900" and l > 0:
                assets[l] = [name, ordinary * a["opening"], ordinary * amt]
            elif "2100" <= g < "4100" and l > 0:
                liab[l] = [name, ordinary * a["opening"], ordinary * amt]
            elif "5510" <= g <= "5880" and l >= 1:
                if g == "5510" and l == 1:
                    mfg[1] = [name, ordinary * amt]
                elif g == "5520" and l == 1:
                    mfg[2] = [name, ordinary * amt]
                    for m in range(1, 13):
                        purch[m - 1] += ordinary * a["month"][m]
                elif g == "5530" and l == 1:
                    mfg[4] = [name, contra * amt]
                elif g == "5600" and l == 1:
                    mfg[6] = [name, ordinary * amt]
                elif g == "5700":
                    mfg[l + 6] = [name, ordinary * amt]
                elif g == "5810" and l == 1:
                    mfg[23] = [name, ordinary * amt]
                elif g == "5820" and l == 1:
                    mfg[25] = [name, contra * amt]
            elif g == "4100" and l == 1:
                for m in range(1, 13):
                    sales[m - 1] = ordinary * a["month"][m]
            elif g == "4100" and l == 2:
                sales[12] = ordinary * amt
            elif g == "4100" and l == 3:
                sales[13] = ordinary * amt
            elif g == "5200" and l == 1:
                for m in range(1, 13):
                    purch[m - 1] += ordinary * a["month"][m]
            elif g == "5100":
                pl[2] = [name, ordinary * amt]
            elif g == "5300":
                pl[5] = [name, contra * amt]
            elif g == "6100":
                pl[l + 7] = [name, ordinary * amt]
            elif g == "7100":
                pl[l + 33] = [name, ordinary * amt]
            elif g == "7200":
                pl[l + 37] = [name, ordinary * amt]
        assets[24][1] = 0
        liab[22][1] = 0
        if not self.d["basic"].get("GENKA_USE", 0):
            for i in mfg:
                mfg[i][1] = 0
            # (P/L line 3 below is formed before the manufacturing figures are
            # cleared; without the statement they are all zero anyway here.)
        m = lambda i: mfg[i][1]
        cogm = m(1) + m(2) - m(4) + m(6) + sum(m(i) for i in range(7, 21)) + m(23) - m(25)
        sales[14] = sum(sales[:14])
        purch[14] = sum(purch[:14])
        pl[1][1] = sales[14]
        pl[3][1] = purch[14] + cogm - m(2)
        gross = pl[1][1] - (pl[2][1] + pl[3][1] - pl[5][1])
        expenses = sum(pl[i][1] for i in range(8, 32))
        reversals = sum(pl[i][1] for i in range(34, 37))
        provisions = sum(pl[i][1] for i in range(38, 42))
        pl[43][1] = gross - expenses + reversals - provisions
        liab[24][2] = pl[43][1]
        return pl, sales, purch, mfg, assets, liab

    def walk(self, pl_map, lines):
        """The walk of the balance rows for the real-estate and agricultural
        statements: balance sheet by group 1100-1900 / 2100-4099 and line, the
        income statement by `pl_map` (group -> (line offset, contra)). Each
        line takes the print name and the closing amount of the last row
        visited; the openings of drawings, contributions and line 24 stay 0."""
        pl = {i: ["", 0] for i in range(1, lines + 1)}
        assets = {i: ["", 0, 0] for i in range(1, 26)}
        liab = {i: ["", 0, 0] for i in range(1, 26)}
        for code in sorted(self.acc, key=lambda c: (self.acc[c]["group"], self.acc[c]["line"], c)):
            a = self.acc[code]
            g, l, name = a["group"], a["line"], a["name"]
            amt = self.closing(a)
            ordinary = -1 if a["side"] in (2, 4) else 1
            contra = -1 if a["side"] in (1, 3) else 1
            if "1100" <= g <= "1900" and l > 0:
                assets[l] = [name, ordinary * a["opening"], ordinary * amt]
            elif "2100" <= g < "4100" and l > 0:
                liab[l] = [name, ordinary * a["opening"], ordinary * amt]
            elif "4100" <= g <= "8400" and g in pl_map:
                offset, is_contra = pl_map[g]
                if 1 <= l + offset <= lines:
                    pl[l + offset] = [name, (contra if is_contra else ordinary) * amt]
        assets[24][1] = 0
        liab[22][1] = 0
        liab[24][1] = 0
        return pl, assets, liab

    def fudosan(self):
        """The real-estate statement: income-statement lines 1-23 and the
        balance sheet, with the totals of the statement."""
        pl, assets, liab = self.walk({"4100": (0, False), "6100": (4, False), "7200": (19, False)}, 23)
        s = self.d.get("tables", {}).get("AO_SINKOKU", [{}])[-1]
        v = lambda i: pl[i][1]
        pl[4][1] = v(1) + v(2) + v(3)
        pl[18][1] = sum(v(i) for i in range(5, 18))
        pl[19][1] = v(4) - v(18)
        pl[21][1] = v(19) - v(20)
        kind = s.get("KOUJOKUBUN", 0)
        if kind in (0, 1):
            pl[22][1] = min(v(21), 650000 if kind == 0 else 100000)
        if v(22) < 0:
            pl[22][1] = 0
        pl[23][1] = v(21) - v(22)
        land_interest = s.get("FUSAIRISI", 0) if v(23) < 0 else 0
        liab[24][2] = v(21)
        return pl, assets, liab, land_interest

    def nougyou(self):
        """The agricultural statement: income-statement lines 1-48 and the
        balance sheet, with the totals of the statement."""
        pl, assets, liab = self.walk({"4100": (0, False), "5100": (4, False), "5300": (5, True),
                                      "6100": (7, False), "6110": (31, False), "6120": (32, True),
                                      "6130": (33, True), "7100": (36, False), "7200": (40, False)}, 48)
        s = self.d.get("tables", {}).get("AO_SINKOKU", [{}])[-1]
        v = lambda i: pl[i][1]
        pl[4][1] = v(1) + v(2) + v(3)
        pl[7][1] = v(4) - v(5) + v(6)
        pl[31][1] = sum(v(i) for i in range(8, 31))
        pl[35][1] = v(31) + v(32) - v(33) - v(34)
        pl[36][1] = v(7) - v(35)
        pl[40][1] = sum(v(i) for i in range(37, 40))
        pl[45][1] = sum(v(i) for i in range(41, 45))
        pl[46][1] = v(36) + v(40) - v(45)
        pl[47][1] = special_deduction(s, v(46), v(47))
        pl[48][1] = v(46) - v(47)
        liab[24][2] = v(46)
        return pl, assets, liab


def special_deduction(s, income, walked):
    """The blue-return special deduction of the general and agricultural
    statements: the limit (650,000 or 100,000 yen) less what was already
    taken against real-estate income, at most the income (0 when negative)."""
    kind = s.get("KOUJOKUBUN", 0)
    if kind not in (0, 1):
        return walked
    limit = 650000 if kind == 0 else 100000
    base = max(income, 0)
    taken = min(s.get("KOUJO6", 0), limit)
    return min(limit - taken, base)


class Xml:
    def __init__(self):
        self.lines = ['<?xml version="1.0" encoding="UTF-8"?>']
        self.depth = 0

    def open(self, name, attrs=""):
        self.lines.append("  " * self.depth + f"<{name}{attrs}>")
        self.depth += 1

    def close(self, name):
        self.depth -= 1
        self.lines.append("  " * self.depth + f"</{name}>")

    def text(self, name, value):
        value = escape(str(value))
        self.lines.append("  " * self.depth + (f"<{name}>{value}</{name}>" if value else f"<{name}/>"))


PL_SLOTS = [(1, "URIAGEKINGAKU"), (2, "KISYUSYOHINTANAOROSIDAKA"), (3, "SIIREKINGAKU"),
            (5, "KIMATUSYOHINTANAOROSIDAKA")] + list(zip(range(8, 32), [
                "SOZEIKOUKA", "NIZUKURIUNTIN", "SUIDOUKOUNETUHI", "RYOHIKOUTUUHI", "TUUSINHI", "KOUKOKUSENDENHI",
                "SETTAIKOUSAIHI", "SONGAIHOKENRYOU", "SYUUZENHI", "SYOUMOUHINHI", "GENKASHOUKYAKUHI",
                "FUKURIKOUSEIHI", "KYUURYOUTINGIN", "GAICHUUKOUTIN", "RISIWARIBIKIRYOU", "TIDAIYATIN",
                "KASIDAOREKIN", "KEIHI_YOBI1", "KEIHI_YOBI2", "KEIHI_YOBI3", "KEIHI_YOBI4", "KEIHI_YOBI5",
                "KEIHI_YOBI6", "ZAPPI"])) + [
            (34, "KURIMODOSI_KASIDAOREHIKIATEKIN"), (35, "KURIMODOSI_YOBI1"), (36, "KURIMODOSI_YOBI2"),
            (38, "SENJYUUSYAKYUUYO"), (39, "KURIIRE_KASIDAOREHIKIATEKIN"), (40, "KURIIRE_YOBI1"),
            (41, "KURIIRE_YOBI2")]
ASSET_NAMES = ["GENKIN", "TOUZAYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "UKETORITEGATA", "URIKAKEKIN",
               "YUUKASYOUKEN", "TANAOROSISISAN", "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO",
               "TATEMONOFUZOKUSETUBI", "KIKAISOUTI", "SYARYOUUNPANGU", "KOUGUKIGUBIHIN", "TOTI"] + [
                   f"SISAN_YOBI{i}" for i in range(1, 8)]
LIAB_NAMES = ["SIHARAITEGATA", "KAIKAKEKIN", "SYUKUNYUUKIN", "MIBARAIKIN", "MAIUKEKIN", "AZUKARIKIN"] + [
    f"FUSAISIHON_YOBI{i}" for i in range(1, 8)] + ["KASIDAOREHIKIATEKIN"] + [
        f"FUSAISIHON_YOBI{i}" for i in range(8, 15)]
MFG_SLOTS = [(1, "KISYUGENZAIRYOUTANAOROSIDAKA"), (2, "GENZAIRYOUSIIREDAKA"), (4, "KIMATUGENZAIRYOUTANAOROSIDAKA"),
             (6, "ROUMUHI"), (7, "GAICHUUKOUTIN"), (8, "DENNRYOKUHI"), (9, "SUIDOUKOUNETUHI"), (10, "SYUZENHI"),
             (11, "GENKASYOUKYAKUHI")] + [(11 + i, f"SEIZOUKEIHI_YOBI{i}") for i in range(1, 9)] + [
                 (20, "ZAPPI"), (23, "KISYUHANSEIHIN"), (25, "KIMATUHANSEIHIN")]


def ymd(s):
    return s.replace("-", "")


def write_header(x, b, kind):
    """Root, "SYSTEM" and "BASIC": the same for every variant."""
    x.open("REPORT")
    x.open("SYSTEM")
    for k, v in [("GYOUMUPREFIX", "ST14"), ("VERSION", "1"), ("FUNCTIONID", "1"), ("CONNECTEDPROGRAMVER", "9.0.0"),
                 ("PROGRAMNAME", "Tavelo財務"), ("PROGRAMVER", "9.0.0")]:
        x.text(k, v)
    x.close("SYSTEM")
    x.open("BASIC")
    x.text("KOMONSAKINAME", b["SHOUGOU"])
    x.text("AOSIROKUBUN", "1")
    x.text("JIGYOUNENDOFROM", ymd(b["KISHU"]))
    x.text("JIGYOUNENDOTO", ymd(b["KIMATU"]))
    x.text("SYOTOKUSYURUI", str(kind))
    x.close("BASIC")


def write_general(desc, kind):
    ds = Dataset(desc)
    ds.check_balanced()
    pl, sales, purch, mfg, assets, liab = ds.statement()
    b = desc["basic"]
    t = desc.get("tables", {})
    x = Xml()
    write_header(x, b, kind)
    x.open("DATA")
    variant = "EIGYOUSYOTOKU" if kind == 1 else "SONOTASYOTOKU"
    x.open(variant)

    x.open("SONEKIKEISANSYO")
    for line, name in PL_SLOTS:
        x.text(name, amount(pl[line][1]))
    for i in range(1, 7):
        x.text(f"KEIHI_YOBI{i}_KAMOKU", fit(pl[24 + i][0], 20))
    for i, line in ((1, 35), (2, 36)):
        x.text(f"KURIMODOSI_YOBI{i}_KAMOKU", fit(pl[line][0], 20))
    for i, line in ((1, 40), (2, 41)):
        x.text(f"KURIIRE_YOBI{i}_KAMOKU", fit(pl[line][0], 20))
    x.close("SONEKIKEISANSYO")

    x.open("TUKIBETUURIAGESHIIRE")
    for i in range(12):
        x.text(f"URIAGEKINGAKU{i + 1}", amount(sales[i]))
    x.text("KAJISYOUHI", amount(sales[12]))
    x.text("ZATUSYUNYU", amount(sales[13]))
    for i in range(12):
        x.text(f"SIIREKINGAKU{i + 1}", amount(purch[i]))
    x.close("TUKIBETUURIAGESHIIRE")

    x.open("TAISYAKUTAISYOUHYO")
    for i, n in enumerate(ASSET_NAMES, 1):
        x.text(f"{n}_KISYU", amount(assets[i][1]))
        x.text(f"{n}_KIMATU", amount(assets[i][2]))
    x.text("JIGYOUNUSIKASI_KIMATU", amount(assets[24][2]))
    for i, n in enumerate(LIAB_NAMES, 1):
        x.text(f"{n}_KISYU", amount(liab[i][1]))
        x.text(f"{n}_KIMATU", amount(liab[i][2]))
    x.text("JIGYOUNUSIKARI_KIMATU", amount(liab[22][2]))
    x.text("MOTOIREKIN_KISYU", amount(liab[23][1]))
    x.text("MOTOIREKIN_KIMATU", amount(liab[23][2]))
    x.text("KOUJYOMAESYOTOKUKINNGAKU_KIMATU", amount(liab[24][2]))
    for i in range(1, 8):
        x.text(f"SISAN_YOBI{i}_KAMOKU", fit(assets[16 + i][0], 20))
    for i in range(1, 8):
        x.text(f"FUSAISIHON_YOBI{i}_KAMOKU", fit(liab[6 + i][0], 20))
    for i in range(8, 15):
        x.text(f"FUSAISIHON_YOBI{i}_KAMOKU", fit(liab[7 + i][0], 20))
    x.close("TAISYAKUTAISYOUHYO")

    x.open("SEIZOUGENKA")
    for line, name in MFG_SLOTS:
        x.text(name, amount(mfg[line][1]))
    for i in range(1, 9):
        x.text(f"SEIZOUKEIHI_YOBI{i}_KAMOKU", fit(mfg[11 + i][0], 20))
    x.close("SEIZOUGENKA")

    # Breakdown tables.
    kyuuyo = {r["NUMBER"]: r for r in t.get("AO_KYUUYO", []) if r.get("SENJYU", 0) == 0}
    senju = {r["NUMBER"]: r for r in t.get("AO_KYUUYO", []) if r.get("SENJYU", 0) == 1}
    x.open("KYUURYOUTINGIN")
    for n in range(1, 6):
        r = kyuuyo.get(n, {})
        x.open("KYUURYOU_UTIWAKE", f' COUNT="{n}"')
        x.text("SIMEI", r.get("SIMEI", ""))
        x.text("NENREI", count(r.get("NENREI", 0)))
        x.text("JUUJITUKISUU", count(r.get("TUKISUU", 0)))
        x.text("KYUURYOU", amount(r.get("KYUUYO", 0)))
        x.text("SYOUYO", amount(r.get("SHOUYO", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
        x.close("KYUURYOU_UTIWAKE")
    r = kyuuyo.get(6, {})
    x.text("SONOTA_NINBUN", r.get("SIMEI", ""))
    x.text("SONOTA_JUUJITUKISUU", count(r.get("TUKISUU", 0)))
    x.text("SONOTA_KYUURYOU", amount(r.get("KYUUYO", 0)))
    x.text("SONOTA_SYOUYO", amount(r.get("SHOUYO", 0)))
    x.text("SONOTA_GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
    x.close("KYUURYOUTINGIN")

    x.open("SENJUUSYA")
    for n in range(1, 6):
        r = senju.get(n, {})
        x.open("SENJUUSYA_UTIWAKE", f' COUNT="{n}"')
        x.text("SIMEI", r.get("SIMEI", ""))
        x.text("ZOKUGARA", r.get("TUZUKIGARA", ""))
        x.text("NENREI", count(r.get("NENREI", 0)))
        x.text("JUUJITUKISUU", count(r.get("TUKISUU", 0)))
        x.text("KYUURYOU", amount(r.get("KYUUYO", 0)))
        x.text("SYOUYO", amount(r.get("SHOUYO", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
        x.close("SENJUUSYA_UTIWAKE")
    x.close("SENJUUSYA")

    s = t.get("AO_SINKOKU", [{}])[-1]
    k2 = s.get("KURIIRE2", 0)
    gyoushu = s.get("GYOUSHUKUBUN", 0)
    if gyoushu in (0, 1):
        # Collective limit: 5.5 % (3.3 % for classification 1) of the
        # receivables, cut to whole yen (rounding mode HASUU 0 in every demo).
        assert s.get("HASUU", 0) == 0
        k3 = k2 * (55 if gyoushu == 0 else 33) // 1000
    else:
        k3 = s.get("KURIIRE3", 0)
    x.open("KASIDAOREKURIIRE")
    x.text("KOBETU_KURIIREGAKU", amount(s.get("KURIIRE1", 0)))
    x.text("IKKATU_KURIIREGOUKEIGAKU", amount(k2))
    x.text("IKKATU_KURIIRERITU", "2" if gyoushu == 1 else "1")
    x.text("IKKATU_KURIIREGENDOGAKU", amount(k3))
    x.text("IKKATU_KURIIREGAKU", amount(s.get("KURIIRE4", 0)))
    x.close("KASIDAOREKURIIRE")

    x.open("AOIROKOUJO")
    x.text("FUDOUSANSYOTOKU", amount(s.get("KOUJO6", 0)))
    x.text("AOIROKOUJO_SENTAKU", {0: "1", 1: "2"}.get(s.get("KOUJOKUBUN", 0), "0"))
    x.close("AOIROKOUJO")

    def rows(table):
        return {r.get("REC", i): r for i, r in enumerate(t.get(table, []), 1)}

    risi = rows("AO_RISI")
    x.open("RISIWARIBIKIRYOU")
    for n in (1, 2):
        r = risi.get(n, {})
        x.open("RISI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("KARIIREKIN_KINGAKU", amount(r.get("KIMATU", 0)))
        x.text("RISIWARIBIKIRYOU", amount(r.get("RISI", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.close("RISI_UTIWAKE")
    x.close("RISIWARIBIKIRYOU")

    tidai = rows("AO_TIDAI")
    x.open("TIDAIYATIN")
    for n in (1, 2):
        r = tidai.get(n, {})
        x.open("TIDAI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("TINSYAKUBUKKEN_JOUDAN", r.get("BUKKEN1", ""))
        x.text("TINSYAKUBUKKEN_GEDAN", r.get("BUKKEN2", ""))
        x.text("KENRIKIN", amount(r.get("KENRI", 0)))
        x.text("KOUSINRYOU", amount(r.get("KOUSIN", 0)))
        x.text("TINSYAKURYOU", amount(r.get("TINRYOU", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.close("TIDAI_UTIWAKE")
    x.close("TIDAIYATIN")

    fee = rows("AO_HOUSHU")
    x.open("ZEIRISIHOUSYUU")
    for n in (1, 2):
        r = fee.get(n, {})
        x.open("ZEIRISI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("HOUSYUU_KINGAKU", amount(r.get("HOUSHU", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
        x.close("ZEIRISI_UTIWAKE")
    x.close("ZEIRISIHOUSYUU")

    notes = rows("AO_NOTE")
    x.open("TOKUSYUJIJOU")
    for n in range(1, 6):
        x.text(f"TOKUSYUJIJOU{n}", fit(notes.get(n, {}).get("NOTE", ""), 80))
    x.close("TOKUSYUJIJOU")

    x.open("OTHER")
    x.text("KANYUUDANTAIMEI", b.get("AO_KANYU", ""))
    x.close("OTHER")
    x.close(variant)
    x.close("DATA")
    x.close("REPORT")
    return "\n".join(x.lines) + "\n", ds, pl


def is_lead(c):
    return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC


def split_fixed(text, width):
    """Cuts a text into pieces of `width` Shift_JIS bytes, a piece one byte
    shorter where its last byte would be the first byte of a double-byte
    character. An empty text gives one empty piece."""
    b = text.encode("cp932")
    pieces = []
    i = 0
    while i < len(b):
        j = i
        while j < len(b):
            w = 2 if is_lead(b[j]) else 1
            if j - i + w > width:
                break
            j += w
        pieces.append(b[i:j].decode("cp932"))
        i = j
    return pieces or [""]


def area(v):
    """Two decimals, right-aligned to at least six characters."""
    return "%6.2f" % v


def year_month(y, m):
    """A Heisei year and a month as "yyyymm"; empty when either is 0."""
    if not y or not m:
        return ""
    return "%04d%02d" % (1988 + y, m)


ERA_START = {"R": 2019, "H": 1989, "S": 1926, "T": 1912, "M": 1868}


def era_date(yy, mm, dd):
    """Era letter + two-digit era year, month and day as "yyyymmdd"; empty
    when a part is empty or not a number."""
    if not yy or not mm or not dd:
        return ""
    year = yy[1:3]
    if not (year.isdigit() and mm.isdigit() and dd.isdigit()) or yy[0] not in ERA_START:
        return ""
    return "%04d%02d%02d" % (ERA_START[yy[0]] + int(year) - 1, int(mm), int(dd))


def by_rec(t, table, limit):
    """Rows of a table by REC (numbered by position when absent), 1..limit."""
    out = {}
    for i, r in enumerate(t.get(table, []), 1):
        rec = r.get("REC", i)
        if 1 <= rec <= limit:
            out[rec] = r
    return out


def by_number(rows, limit):
    return {r["NUMBER"]: r for r in rows if 1 <= r["NUMBER"] <= limit}


def nth_of_item(t, table, item, limit):
    """The n-th row of an item in REC order goes to row n (1..limit)."""
    rows = [(r.get("REC", i), r) for i, r in enumerate(t.get(table, []), 1) if r.get("ITEM") == item]
    rows.sort(key=lambda p: p[0])
    return {n: r for n, (_, r) in enumerate(rows[:limit], 1)}


def notes(t, limit):
    """Note lines by REC; the reading stops at the first REC above `limit`."""
    out = {}
    for i, r in sorted(((r.get("REC", i), r) for i, r in enumerate(t.get("AO_NOTE", []), 1)),
                       key=lambda p: p[0]):
        if i > limit:
            break
        out[i] = r.get("NOTE", "")
    return out


def balance_sheet(x, assets, liab, asset_names, liab_names, asset_spares, liab_spares):
    """The 93 amounts of the balance sheet in slot order, then the names of
    the spare lines. `asset_names` and `liab_names` give the base names of
    lines 1-23 and 1-21."""
    x.open("TAISYAKUTAISYOUHYO")
    for i, n in enumerate(asset_names, 1):
        x.text(f"{n}_KISYU", amount(assets[i][1]))
        x.text(f"{n}_KIMATU", amount(assets[i][2]))
    x.text("JIGYOUNUSIKASI_KIMATU", amount(assets[24][2]))
    for i, n in enumerate(liab_names, 1):
        x.text(f"{n}_KISYU", amount(liab[i][1]))
        x.text(f"{n}_KIMATU", amount(liab[i][2]))
    x.text("JIGYOUNUSIKARI_KIMATU", amount(liab[22][2]))
    x.text("MOTOIREKIN_KISYU", amount(liab[23][1]))
    x.text("MOTOIREKIN_KIMATU", amount(liab[23][2]))
    x.text("KOUJYOMAESYOTOKUKINNGAKU_KIMATU", amount(liab[24][2]))
    for element, line in asset_spares:
        x.text(element, fit(assets[line][0], 20))
    for element, line in liab_spares:
        x.text(element, fit(liab[line][0], 20))
    x.close("TAISYAKUTAISYOUHYO")


def deduction_choice(x, s):
    """"AOIROKOUJO_SENTAKU": "1" for the 650,000-yen kind, "2" for the
    100,000-yen kind, no element for any other kind."""
    choice = {0: "1", 1: "2"}.get(s.get("KOUJOKUBUN", 0))
    if choice:
        x.text("AOIROKOUJO_SENTAKU", choice)


def fee_rows(x, t):
    fee = by_rec(t, "AO_HOUSHU", 2)
    x.open("ZEIRISIHOUSYUU")
    for n in (1, 2):
        r = fee.get(n, {})
        x.open("ZEIRISI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("HOUSYUU_KINGAKU", amount(r.get("HOUSHU", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
        x.close("ZEIRISI_UTIWAKE")
    x.close("ZEIRISIHOUSYUU")


def family_fields(x, r):
    x.text("SIMEI", r.get("SIMEI", ""))
    x.text("ZOKUGARA", r.get("TUZUKIGARA", ""))
    x.text("NENREI", count(r.get("NENREI", 0)))
    x.text("JUUJITUKISUU", count(r.get("TUKISUU", 0)))
    x.text("KYUURYOU", amount(r.get("KYUUYO", 0)))
    x.text("SYOUYO", amount(r.get("SHOUYO", 0)))
    x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))


RE_PL_SLOTS = [(1, "TINTAIRYO"), (2, "REIKIN_KENRIKIN_KOUSINRYOU"), (3, "SYUUNYUUKINGAKU_YOBI"),
               (5, "SOZEIKOUKA"), (6, "SONGAIHOKENRYOU"), (7, "SYUUZENHI"), (8, "GENKASHOUKYAKUHI"),
               (9, "SYAKUNYUUKINRISI"), (10, "TIDAIYATIN"), (11, "KYUURYOUTINGIN")] + [
                   (11 + i, f"HITUYOUKEIHI_YOBI{i}") for i in range(1, 6)] + [
                   (17, "SONOTANOKEIHI"), (20, "SENJYUUSYAKYUUYO")]
RE_ASSET_NAMES = ["GENKIN", "FUTUUYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "UKETORITEGATA", "MISYUUTINTAIRYO",
                  "MISYUUKIN", "YUUKASYOUKEN", "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO", "TATEMONOFUZOKUSETUBI",
                  "KOUTIKUBUTU", "SENPAKU", "KOUGUKIGUBIHIN", "TOTI", "SYAKUTIKEN", "KOUKYOUSISETUFUTANKIN"] + [
                      f"SISAN_YOBI{i}" for i in range(1, 6)]
RE_LIAB_NAMES = ["SYUKUNYUUKIN", "MIBARAIKIN", "HOSYOUKIN_SIKIKIN"] + [f"FUSAISIHON_YOBI{i}" for i in range(1, 19)]


def write_fudosan(desc, kind):
    ds = Dataset(desc)
    ds.check_balanced()
    pl, assets, liab, land_interest = ds.fudosan()
    b = desc["basic"]
    t = desc.get("tables", {})
    s = t.get("AO_SINKOKU", [{}])[-1]
    x = Xml()
    write_header(x, b, kind)
    x.open("DATA")
    x.open("FUDOUSANSYOTOKU")

    x.open("SONEKIKEISANSYO")
    for line, name in RE_PL_SLOTS:
        x.text(name, amount(pl[line][1]))
    x.text("SYUUNYUUKINGAKU_YOBI_KAMOKU", fit(pl[3][0], 20))
    for i in range(1, 6):
        x.text(f"HITUYOUKEIHI_YOBI{i}_KAMOKU", fit(pl[11 + i][0], 20))
    deduction_choice(x, s)
    x.text("FUSAIRISIGAKU", amount(land_interest))
    x.close("SONEKIKEISANSYO")

    balance_sheet(x, assets, liab, RE_ASSET_NAMES, RE_LIAB_NAMES,
                  [(f"SISAN_YOBI{i}_KAMOKU", 18 + i) for i in range(1, 6)],
                  [(f"FUSAISIHON_YOBI{i}_KAMOKU", 3 + i) for i in range(1, 19)])

    # Rental income: every row of the list in NUMBER order, 1000 rows.
    rentals = sorted(t.get("AO_FUDOUSAN", []), key=lambda r: r["NUMBER"])
    x.open("FUDOUSANSYUUNYUU")
    for n in range(1, 1001):
        x.open("FUDOUSAN_UTIWAKE", f' COUNT="{n}"')
        if n <= len(rentals):
            r = rentals[n - 1]
            loc = split_fixed(r.get("SHOZAITI", ""), 22) + [""]
            ten = split_fixed(r.get("TINSYAKU", ""), 24) + [""]
            values = [r.get("KUBUN", ""), r.get("YOUTO", ""), loc[0], loc[1], ten[0], ten[1],
                      year_month(r.get("KAISI_YY", 0), r.get("KAISI_MM", 0)),
                      year_month(r.get("SHUURYOU_YY", 0), r.get("SHUURYOU_MM", 0)),
                      area(r.get("MENSEKI", 0))] + [
                          amount(r.get(k, 0)) for k in ("GETUGAKU", "NENGAKU", "REIKIN", "KENRIKIN", "KOUSINRYOU",
                                                        "MEIGIRYOU", "SIKIKIN")]
        else:
            values = [""] * 16
        for name, value in zip(["KASIYA_KASITI", "YOUTO", "SYOZAITI_JOUDAN", "SYOZAITI_GEDAN",
                                "JUUSYO_SIMEI_JOUDAN", "JUUSYO_SIMEI_GEDAN", "KEIYAKUKIKAN_FROM",
                                "KEIYAKUKIKAN_TO", "KASITUKEMENSEKI", "TINTAIRYOU_TUKIGAKU", "TINTAIRYOU_NENGAKU",
                                "REIKIN", "KENRIKIN", "KOUSINRYOU", "MEIGISYOKANRYOU_SONOTA", "HOSYOUKIN_SIKIKIN"],
                               values):
            x.text(name, value)
        x.close("FUDOUSAN_UTIWAKE")
    x.close("FUDOUSANSYUUNYUU")

    kyuuyo = by_number([r for r in t.get("AO_KYUUYO", []) if r.get("SENJYU", 0) == 0], 3)
    x.open("KYUURYOUTINGIN")
    for n in (1, 2):
        r = kyuuyo.get(n, {})
        x.open("KYUURYOU_UTIWAKE", f' COUNT="{n}"')
        x.text("SIMEI", r.get("SIMEI", ""))
        x.text("NENREI", count(r.get("NENREI", 0)))
        x.text("JUUJITUKISUU", count(r.get("TUKISUU", 0)))
        x.text("KYUURYOU", amount(r.get("KYUUYO", 0)))
        x.text("SYOUYO", amount(r.get("SHOUYO", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSEN", 0)))
        x.close("KYUURYOU_UTIWAKE")
    x.close("KYUURYOUTINGIN")

    senju = by_number([r for r in t.get("AO_KYUUYO", []) if r.get("SENJYU", 0) == 1], 1)
    x.open("SENJUUSYA")
    family_fields(x, senju.get(1, {}))
    x.close("SENJUUSYA")

    tidai = by_rec(t, "AO_TIDAI", 2)
    x.open("TIDAIYATIN")
    for n in (1, 2):
        r = tidai.get(n, {})
        x.open("TIDAI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_1", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_2", r.get("SIHARAISAKI2", ""))
        x.text("JUUSYO_SIMEI_3", "")
        x.text("JUUSYO_SIMEI_4", "")
        x.text("TINSYAKUBUKKEN_1", r.get("BUKKEN1", ""))
        x.text("TINSYAKUBUKKEN_2", r.get("BUKKEN2", ""))
        x.text("TINSYAKUBUKKEN_3", "")
        x.text("TINSYAKUBUKKEN_4", "")
        x.text("KENRIKIN", amount(r.get("KENRI", 0)))
        x.text("KOUSINRYOU", amount(r.get("KOUSIN", 0)))
        x.text("TINSYAKURYOU", amount(r.get("TINRYOU", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.close("TIDAI_UTIWAKE")
    x.close("TIDAIYATIN")

    risi = by_rec(t, "AO_RISI", 3)
    x.open("KARIIREKINRISI")
    for n in (1, 2, 3):
        r = risi.get(n, {})
        x.open("KARIIRE_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("KARIIREKIN_KINGAKU", amount(r.get("KIMATU", 0)))
        x.text("KARIIREKINRISI", amount(r.get("RISI", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.close("KARIIRE_UTIWAKE")
    x.close("KARIIREKINRISI")

    fee_rows(x, t)

    note = notes(t, 30)
    x.open("TOKUSYUJIJOU")
    for n in range(1, 26):
        x.text(f"TOKUSYUJIJOU{n}", fit(note.get(n, ""), 40))
    x.close("TOKUSYUJIJOU")

    x.close("FUDOUSANSYOTOKU")
    x.close("DATA")
    x.close("REPORT")
    return "\n".join(x.lines) + "\n", ds, pl, assets, liab


AG_PL_SLOTS = [(1, "HANBAIKINGAKU"), (2, "KAJISYOUHI_JIGYOUSYOUHIKINGAKU"), (3, "ZASYUUNYUU"),
               (5, "NOUSANBUTUNOTANAOROSIDAKA_KISYU"), (6, "NOUSANBUTUNOTANAOROSIDAKA_KIMATU")] + list(zip(
                   range(8, 31), ["SOZEIKOUKA", "SYUBYOUHI", "SOTIKUHI", "HIRYOUHI", "SIRYOUHI", "NOUGUHI",
                                  "NOUYAKUEISEIHI", "SYOZAIRYOUHI", "SYUUZENHI", "DOURYOKUKOUNETUHI",
                                  "SAGYOUYOUIRYOUHI", "NOUGYOUKYOUSAIKAKEKIN", "GENKASHOUKYAKUHI",
                                  "NIZUKURIUNTINTESUURYOU", "KONINHI", "RISIWARIBIKIRYOU", "TIDAI_TINSYAKURYOU",
                                  "TOTIKAIRYOUHI", "KEIHI_YOBI1", "KEIHI_YOBI2", "KEIHI_YOBI3", "KEIHI_YOBI4",
                                  "ZAPPI"])) + [
                   (32, "NOUSANBUTUIGAINOTANAOROSIDAKA_KISYU"), (33, "NOUSANBUTUIGAINOTANAOROSIDAKA_KIMATU"),
                   (34, "KAJYUGYUUBATONOIKUSEIHIYOU"), (37, "KURIMODOSI_KASIDAOREHIKIATEKIN"),
                   (38, "KURIMODOSI_YOBI1"), (39, "KURIMODOSI_YOBI2"), (41, "SENJYUUSYAKYUUYO"),
                   (42, "KURIIRE_KASIDAOREHIKIATEKIN"), (43, "KURIIRE_YOBI1"), (44, "KURIIRE_YOBI2")]
AG_ASSET_NAMES = ["GENKIN", "FUTUUYOKIN", "TEIKIYOKIN", "SONOTANOYOKIN", "URIKAKEKIN", "MISYUUKIN", "YUUKASYOUKEN",
                  "NOUSANBUTUTO", "MISYUKAKUNOUSANBUTUTO", "MISEIJYUKUNOKAJYU", "HIRYOUSONOTANOTYOZOUHIN",
                  "MAEBARAIKIN", "KASITUKEKIN", "TATEMONO_KOUTIKUBUTU", "NOUKIGUTO", "KAJYU_GYUUBATO", "TOTI",
                  "TOTIKAIRYOUJIGYOU_JYUEKISYAFUTANKIN"] + [f"SISAN_YOBI{i}" for i in range(1, 6)]
AG_LIAB_NAMES = ["KAIKAKEKIN", "SYUKUNYUUKIN", "MIBARAIKIN", "MAIUKEKIN", "AZUKARIKIN"] + [
    f"FUSAISIHON_YOBI{i}" for i in range(1, 9)] + ["KASIDAOREHIKIATEKIN"] + [
        f"FUSAISIHON_YOBI{i}" for i in range(9, 16)]


def write_nougyou(desc, kind):
    ds = Dataset(desc)
    ds.check_balanced()
    pl, assets, liab = ds.nougyou()
    b = desc["basic"]
    t = desc.get("tables", {})
    s = t.get("AO_SINKOKU", [{}])[-1]
    x = Xml()
    write_header(x, b, kind)
    x.open("DATA")
    x.open("NOUGYOUSYOTOKU")

    x.open("SONEKIKEISANSYO")
    for line, name in AG_PL_SLOTS:
        x.text(name, amount(pl[line][1]))
    for i in range(1, 5):
        x.text(f"KEIHI_YOBI{i}_KAMOKU", fit(pl[25 + i][0], 20))
    for i, line in ((1, 38), (2, 39)):
        x.text(f"KURIMODOSI_YOBI{i}_KAMOKU", fit(pl[line][0], 20))
    for i, line in ((1, 43), (2, 44)):
        x.text(f"KURIIRE_YOBI{i}_KAMOKU", fit(pl[line][0], 20))
    x.text("NIKUYOUGYUU_TOKUREI", amount(s.get("FUSAIRISI", 0)))
    x.close("SONEKIKEISANSYO")

    balance_sheet(x, assets, liab, AG_ASSET_NAMES, AG_LIAB_NAMES,
                  [(f"SISAN_YOBI{i}_KAMOKU", 18 + i) for i in range(1, 6)],
                  [(f"FUSAISIHON_YOBI{i}_KAMOKU", 5 + i) for i in range(1, 9)] +
                  [(f"FUSAISIHON_YOBI{i}_KAMOKU", 6 + i) for i in range(9, 16)])

    x.open("SYUUNYUUKINGAKU")
    for item, element, rows in (("TAHATA", "TAHATA_UTIWAKE", 6), ("KAJYU", "KAJU_UTIWAKE", 3),
                                ("TOKUSYU", "TOKUSYUSISETU_UTIWAKE", 3)):
        got = nth_of_item(t, "AO_SYUNYU", item, rows)
        for n in range(1, rows + 1):
            r = got.get(n, {})
            x.open(element, f' COUNT="{n}"')
            x.text("KUBUN_JOUDAN", r.get("KUBUN1", ""))
            x.text("KUBUN_GEDAN", r.get("KUBUN2", ""))
            for name, key in (("SAKUDUKEMENSEKI", "MENSEKI"), ("SYUUKAKURYOU", "SYUUKAKURYO"),
                              ("KISYU_SUURYOU", "KISHU_SURYO"), ("KISYU_KINGAKU", "KISHU_KINGAKU"),
                              ("HANBAIKINGAKU", "HANBAIGAKU"), ("KAJISYOUHI", "KAJISYOHIGAKU"),
                              ("KIMATU_SUURYOU", "KIMATU_SURYO"), ("KIMATU_KINGAKU", "KIMATU_KINGAKU")):
                x.text(name, amount(r.get(key, 0)))
            x.close(element)
    got = nth_of_item(t, "AO_SYUNYU", "TIKUSAN", 3)
    for n in range(1, 4):
        r = got.get(n, {})
        x.open("TIKUSANBUTU_UTIWAKE", f' COUNT="{n}"')
        x.text("KUBUN_JOUDAN", r.get("KUBUN1", ""))
        x.text("KUBUN_GEDAN", r.get("KUBUN2", ""))
        for name, key in (("SAKUDUKEMENSEKI", "MENSEKI"), ("SYUUKAKURYOU", "SYUUKAKURYO"),
                          ("HANBAIKINGAKU", "HANBAIGAKU"), ("KAJISYOUHI", "KAJISYOHIGAKU")):
            x.text(name, amount(r.get(key, 0)))
        x.close("TIKUSANBUTU_UTIWAKE")
    # Miscellaneous income: the n-th row read, KINGAKU in whole yen.
    zatu = {n: r for n, r in enumerate(sorted(((r.get("REC", i), r) for i, r in
                                               enumerate(t.get("AO_SYUNYU_ZASHUU", []), 1)),
                                              key=lambda p: p[0])[:3], 1)}
    for n in range(1, 4):
        r = zatu.get(n, (0, {}))[1]
        x.open("ZATU_UTIWAKE", f' COUNT="{n}"')
        x.text("KUBUN", r.get("KUBUN", ""))
        x.text("KINGAKU", amount(int(r.get("KINGAKU", 0))))
        x.close("ZATU_UTIWAKE")
    x.close("SYUUNYUUKINGAKU")

    x.open("NOUSANBUTUIGAITANAOROSI")
    for item, element, rows in (("MISYUKAKU", "MISYUUKAKU_UTIWAKE", 5), ("HANBAI", "HANBAIDOUBUTU_UTIWAKE", 5),
                                ("SYUBYOU", "SYUBYOU_UTIWAKE", 8), ("SONOTA", "SONOTA_UTIWAKE", 3)):
        got = nth_of_item(t, "AO_NOUSANBUTUIGAI", item, rows)
        for n in range(1, rows + 1):
            r = got.get(n, {})
            x.open(element, f' COUNT="{n}"')
            x.text("KUBUN", r.get("KUBUN", ""))
            x.text("KISYU_SUURYOU", amount(r.get("KISHU_SURYO", 0)))
            x.text("KISYU_TANNI", r.get("KISHU_TANI", ""))
            x.text("KISYU_KINGAKU", amount(r.get("KISHU_KINGAKU", 0)))
            x.text("KIMATU_SUURYOU", amount(r.get("KIMATU_SURYO", 0)))
            x.text("KIMATU_TANNI", r.get("KIMATU_TANI", ""))
            x.text("KIMATU_KINGAKU", amount(r.get("KIMATU_KINGAKU", 0)))
            x.close(element)
    x.close("NOUSANBUTUIGAITANAOROSI")

    wages = by_rec(t, "AO_YATOININHI", 4)
    x.open("YATOININHI")
    for n in (1, 2, 3):
        r = wages.get(n, {})
        x.open("YATOININHI_UTIWAKE", f' COUNT="{n}"')
        x.text("SIMEI_JUUSYO_JOUDAN", r.get("SIMEI", ""))
        x.text("SIMEI_JUUSYO_GEDAN", "")
        x.text("NISSUU", count(r.get("NISUU", 0)))
        x.text("GENKIN", amount(r.get("SIKYU_GENKIN", 0)))
        x.text("GENBUTU", amount(r.get("SIKYU_GENBUTU", 0)))
        x.text("GENSENZEIGAKU", amount(r.get("GENSENZEIGAKU", 0)))
        x.close("YATOININHI_UTIWAKE")
    r = wages.get(4, {})
    x.text("SONOTA_NINBUN", r.get("SIMEI", ""))
    x.text("SONOTA_NISSUU", count(r.get("NISUU", 0)))
    x.text("SONOTA_GENKIN", amount(r.get("SIKYU_GENKIN", 0)))
    x.text("SONOTA_GENBUTU", amount(r.get("SIKYU_GENBUTU", 0)))
    x.text("SONOTA_GENSENZEIGAKU", amount(r.get("GENSENZEIGAKU", 0)))
    x.close("YATOININHI")

    senju = by_number([r for r in t.get("AO_KYUUYO", []) if r.get("SENJYU", 0) == 1], 4)
    x.open("SENJUUSYA")
    for n in range(1, 5):
        x.open("SENJUUSYA_UTIWAKE", f' COUNT="{n}"')
        family_fields(x, senju.get(n, {}))
        x.close("SENJUUSYA_UTIWAKE")
    x.close("SENJUUSYA")

    growing = by_rec(t, "AO_KAJYU", 2)
    x.open("KAJUGYUUBAHIYOU")
    for n in (1, 2):
        r = growing.get(n, {})
        x.open("KAJUGYUUBA_UTIWAKE", f' COUNT="{n}"')
        x.text("MEISYOU_JOUDAN", r.get("MEISHOU1", ""))
        x.text("MEISYOU_GEDAN", r.get("MEISHOU2", ""))
        x.text("SYUTOKU_NENGAPPI", era_date(r.get("SYUTOKUHIZUKE_YY", ""), r.get("SYUTOKUHIZUKE_MM", ""),
                                            r.get("SYUTOKUHIZUKE_DD", "")))
        x.text("KURIKOSIGAKU", amount(r.get("ZENNENKURIKOSIGAKU", 0)))
        x.text("SYUBYOUHI_TANETUKERYOU", amount(r.get("IKUSEI_SYUBYOUHI", 0)))
        x.text("HIRYOU_TOUKAHIYOU", amount(r.get("IKUSEI_HIRYOUHI", 0)))
        x.text("SYUUNYUU", amount(r.get("IKUSEI_SYUNYUGAKU", 0)))
        x.text("SYUTOKUKAGAKU", amount(r.get("SYUTOKUGAKU", 0)))
        x.close("KAJUGYUUBA_UTIWAKE")
    methods = by_rec(t, "AO_KAJYU_KEISAN", 4)
    for n in range(1, 5):
        x.text(f"KEISANHOUHOU{n}", methods.get(n, {}).get("KEISANHOUHOU", ""))
    x.close("KAJUGYUUBAHIYOU")

    rents = by_rec(t, "AO_TIDAI_CHINSHAKU", 2)
    x.open("TINSYAKURYOU")
    for n in (1, 2):
        r = rents.get(n, {})
        x.open("TINSYAKURYOU_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("JYUSHO1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("JYUSHO2", ""))
        x.text("KOSAKURYOU_TINKOURYOU", r.get("KOSAKURYO", ""))
        x.text("MENSEKISUURYOU", amount(r.get("MENSEKI", 0)))
        x.text("SIHARAIGAKU", amount(r.get("SHIHARAIGAKU", 0)))
        x.close("TINSYAKURYOU_UTIWAKE")
    x.close("TINSYAKURYOU")

    risi = by_rec(t, "AO_RISI", 2)
    x.open("RISIWARIBIKIRYOU")
    for n in (1, 2):
        r = risi.get(n, {})
        x.open("RISI_UTIWAKE", f' COUNT="{n}"')
        x.text("JUUSYO_SIMEI_JOUDAN", r.get("SIHARAISAKI1", ""))
        x.text("JUUSYO_SIMEI_GEDAN", r.get("SIHARAISAKI2", ""))
        x.text("KARIIREKIN_KINGAKU", amount(r.get("KIMATU", 0)))
        x.text("RISIWARIBIKIRYOU", amount(r.get("RISI", 0)))
        x.text("HITUYOUKEIHIGAKU", amount(r.get("KEIHI", 0)))
        x.close("RISI_UTIWAKE")
    x.close("RISIWARIBIKIRYOU")

    fee_rows(x, t)

    x.open("KASIDAOREKURIIRE")
    x.text("KOBETU_KURIIREGAKU", amount(s.get("KURIIRE1", 0)))
    x.text("IKKATU_KURIIREGOUKEIGAKU", amount(s.get("KURIIRE2", 0)))
    x.text("IKKATU_KURIIREGAKU", amount(s.get("KURIIRE4", 0)))
    x.close("KASIDAOREKURIIRE")

    x.open("AOIROKOUJO")
    x.text("FUDOUSANSYOTOKU", amount(s.get("KOUJO6", 0)))
    deduction_choice(x, s)
    x.close("AOIROKOUJO")

    note = notes(t, 10)
    x.open("TOKUSYUJIJOU")
    for n in range(1, 11):
        x.text(f"TOKUSYUJIJOU{n}", fit(note.get(n, ""), 56))
    x.close("TOKUSYUJIJOU")

    x.open("OTHER")
    x.text("NOUENMEI", b.get("AO_YAGO", ""))
    x.close("OTHER")
    x.close("NOUGYOUSYOTOKU")
    x.close("DATA")
    x.close("REPORT")
    return "\n".join(x.lines) + "\n", ds, pl, assets, liab


def main():
    if sys.argv[1:] == ["--check"]:
        with tempfile.TemporaryDirectory() as out:
            write_all(out)
            differing = []
            for _, name, _ in CASES:
                with open(os.path.join(out, name + ".xml"), encoding="utf-8") as f:
                    worked_out = f.read()
                with open(os.path.join(HERE, name + ".xml"), encoding="utf-8") as f:
                    kept = f.read()
                if worked_out != kept:
                    differing.append(name)
                    diff = difflib.unified_diff(kept.splitlines(), worked_out.splitlines(), name + ".xml (kept)",
                                                name + ".xml (worked out)", lineterm="", n=1)
                    print("\n".join(list(diff)[:40]))
            if differing:
                print("golden files that differ from their working out: " + ", ".join(differing), file=sys.stderr)
                sys.exit(1)
        return
    if sys.argv[1:]:
        sys.exit(__doc__)
    write_all(HERE)


def write_all(folder):
    for src, name, kind in CASES:
        with open(os.path.join(ROOT, "refdb", "demo", src), encoding="utf-8") as f:
            desc = json.load(f)
        if kind in (1, 2):
            text, ds, pl = write_general(desc, kind)
            print(f"{name}: sales {pl[1][1]}, purchases {pl[3][1]}, expenses "
                  f"{sum(pl[i][1] for i in range(8, 32))}, income before deduction {pl[43][1]}", file=sys.stderr)
        elif kind == 3:
            text, ds, pl, assets, liab = write_fudosan(desc, kind)
            print(f"{name}: income {pl[4][1]}, expenses {pl[18][1]}, family salary {pl[20][1]}, income before "
                  f"deduction {pl[21][1]}, deduction {pl[22][1]}, income {pl[23][1]}, assets "
                  f"{sum(assets[i][1] for i in range(1, 25))} / {sum(assets[i][2] for i in range(1, 25))}, "
                  f"liabilities and capital {sum(liab[i][1] for i in range(1, 25))} / "
                  f"{sum(liab[i][2] for i in range(1, 25))}", file=sys.stderr)
        else:
            text, ds, pl, assets, liab = write_nougyou(desc, kind)
            print(f"{name}: income {pl[7][1]} (sales {pl[4][1]}), expenses {pl[35][1]} (subtotal {pl[31][1]}), "
                  f"reversals {pl[40][1]}, provisions {pl[45][1]}, income before deduction {pl[46][1]}, "
                  f"deduction {pl[47][1]}, income {pl[48][1]}, assets "
                  f"{sum(assets[i][1] for i in range(1, 25))} / {sum(assets[i][2] for i in range(1, 25))}, "
                  f"liabilities and capital {sum(liab[i][1] for i in range(1, 25))} / "
                  f"{sum(liab[i][2] for i in range(1, 25))}", file=sys.stderr)
        with open(os.path.join(folder, name + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
