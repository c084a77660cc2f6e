#!/usr/bin/env python3
"""Works out the expected intermediate files of the demo data sets of the
general statement (code types 1 and 3) straight from their descriptions in
refdb/demo/*.json: opening balances, monthly templates, journal entries,
movements before the first booked month, breakdown tables and basic settings.
It never runs the exporter. Writes tests/golden/<name>.xml (UTF-8).

Usage: python3 tests/golden/make_golden.py   (from the repository root)
"""
import json
import os
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# (description, golden name, income kind)
CASES = [
    ("01_general_manufacturing.json", "01_general_manufacturing", 1),
    ("02_other_writer.json", "02_other_writer", 2),
    ("06_clinic_midyear.json", "06_clinic_midyear", 1),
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
        self.acc = {}
        for a in d["accounts"]:
            g, l = a["group"], a["line"]
            name, side = CHART.get((g, l), ("", 1 if g < "2000" else 3))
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


def write(desc, kind):
    ds = Dataset(desc)
    ds.check_balanced()
    pl, sales, purch, mfg, assets, liab = ds.statement()
    b = desc["basic"]
    t = desc.get("tables", {})
    x = Xml()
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


def main():
    for src, name, kind in CASES:
        with open(os.path.join(ROOT, "refdb", "demo", src), encoding="utf-8") as f:
            desc = json.load(f)
        text, ds, pl = write(desc, kind)
        with open(os.path.join(HERE, name + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)
        print(f"{name}: sales {pl[1][1]}, purchases {pl[3][1]}, expenses "
              f"{sum(pl[i][1] for i in range(8, 32))}, income before deduction {pl[43][1]}", file=sys.stderr)


if __name__ == "__main__":
    main()
