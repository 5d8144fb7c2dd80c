# Reads workbooks' charts with openpyxl (an independent reader) and prints each chart with the cells its
# references point at resolved: per workbook a line "== PATH", one "chart" line, then one "series" line per series.
#   chart KIND title=TEXT
#   series name=TEXT cat=A|B|C val=1|2|3 err=0.5|0.5|0.5
# With --refs first, each series line ends with the ranges it is bound to: " refs=A30:A64 B30:B64" (categories
# or x values, then values; "-" for none).
# Numbers print in Python's shortest form; an empty cell prints as nothing.
import sys

import openpyxl
from openpyxl.utils.cell import range_boundaries


def cells(ws, ref):
    if not ref:
        return []
    ref = ref.split("!")[-1].replace("$", "")
    c1, r1, c2, r2 = range_boundaries(ref)
    out = []
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            v = ws.cell(row=r, column=c).value
            if v is None:
                out.append("")
            elif isinstance(v, float) and v.is_integer():
                out.append(str(int(v)))
            else:
                out.append(str(v))
    return out


def ref_of(data):
    if data is None:
        return None
    for kind in ("numRef", "strRef"):
        r = getattr(data, kind, None)
        if r is not None and r.f:
            return r.f
    return None


def title_text(ws, t):
    if t is None or t.tx is None:
        return ""
    if t.tx.strRef is not None:
        return "".join(cells(ws, t.tx.strRef.f))
    if t.tx.rich is not None:
        return "".join(r.t for p in t.tx.rich.p for r in (p.r or []))
    return ""


def bare(ref):
    return ref.split("!")[-1].replace("$", "") if ref else "-"


def main(path, refs):
    print("== %s" % path)
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        for ch in ws._charts:
            kind = type(ch).__name__
            if kind == "BarChart" and ch.grouping == "stacked":
                kind = "BarChartStacked"
            extra = ""
            if getattr(ch, "upDownBars", None) is not None:
                extra += " updown"
            if getattr(ch, "hiLowLines", None) is not None:
                extra += " hilo"
            print("chart %s%s title=%s" % (kind, extra, title_text(ws, ch.title)))
            # The series of every chart group of the plot (a stock chart and the line chart over it), in order.
            groups = getattr(ch, "_charts", None) or [ch]
            for s in [s for g in groups for s in g.series]:
                name = ""
                if s.tx is not None and s.tx.strRef is not None:
                    name = "".join(cells(ws, s.tx.strRef.f))
                elif s.tx is not None and s.tx.v is not None:
                    name = s.tx.v
                cat = cells(ws, ref_of(s.cat if s.cat is not None else s.xVal))
                val = cells(ws, ref_of(s.val if s.val is not None else s.yVal))
                err = []
                for eb in ([s.errBars] if s.errBars is not None else []):
                    if eb.plus is not None:
                        err = cells(ws, ref_of(eb.plus))
                line = "series name=%s cat=%s val=%s err=%s" % (name, "|".join(cat), "|".join(val), "|".join(err))
                if refs:
                    line += " refs=%s %s" % (bare(ref_of(s.cat if s.cat is not None else s.xVal)),
                                             bare(ref_of(s.val if s.val is not None else s.yVal)))
                print(line)


if __name__ == "__main__":
    args = sys.argv[1:]
    refs = bool(args) and args[0] == "--refs"
    for p in args[1:] if refs else args:
        main(p, refs)
