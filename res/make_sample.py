#!/usr/bin/env python3
"""Writes res/sample.csv: fictional companies' monthly figures in code page 932.

One line per company: code, name, 36 monthly sales figures (current, previous and the
year before, in thousands of yen, fiscal order) and 36 ordinary-profit figures, comma
separated, CRLF line ends, no header. Run from anywhere: python3 res/make_sample.py
"""
import pathlib
import random

# code, name, monthly sales level, yearly growth, profit margin, seasonal shape
COMPANIES = [
    ("0101", "株式会社ミヤコ青果流通", 48000, 0.04, 0.030, "summer"),
    ("0102", "北斗ベアリング工業株式会社", 95000, 0.02, 0.055, "flat"),
    ("0103", "有限会社ななかまど設計室", 6200, 0.06, 0.080, "march"),
    ("0104", "株式会社ソラノ表示技研", 31000, 0.09, 0.065, "march"),
    ("0105", "東雲／ロジ配送株式会社", 57000, 0.03, 0.025, "winter"),
    ("0106", "株式会社かえで調剤薬局", 18500, 0.01, 0.045, "winter"),
    ("0107", "丸杉建材工業株式会社", 72000, -0.03, 0.020, "march"),
    ("0108", "合同会社ユズリハ商店", 4100, 0.15, 0.050, "winter"),
    ("0109", "株式会社白峰高原リゾート", 26000, 0.05, 0.070, "ski"),
    ("0110", "株式会社ことのは出版舎", 9800, -0.02, 0.035, "march"),
]

# Seasonal factors by fiscal month (the fiscal year begins in April).
SHAPES = {
    "flat": [1.00, 0.98, 1.01, 1.02, 0.95, 1.03, 1.00, 0.99, 1.04, 0.93, 0.96, 1.09],
    "summer": [0.92, 1.00, 1.08, 1.22, 1.25, 1.05, 0.95, 0.90, 0.98, 0.85, 0.88, 0.92],
    "winter": [0.90, 0.88, 0.91, 0.93, 0.87, 0.95, 1.02, 1.10, 1.28, 1.12, 1.05, 0.99],
    "march": [0.82, 0.86, 0.95, 0.93, 0.80, 1.05, 0.97, 0.99, 1.10, 0.88, 1.08, 1.57],
    "ski": [0.55, 0.62, 0.70, 1.05, 1.20, 0.60, 0.55, 0.70, 1.55, 1.80, 1.75, 0.93],
}


def company_line(rng, code, name, level, growth, margin, shape):
    factors = SHAPES[shape]
    sales = []  # [current, previous, the year before], 12 months each
    for year in range(3):
        base = level / (1 + growth) ** year
        sales.append([round(base * f * rng.uniform(0.96, 1.04)) for f in factors])
    profit = []
    for months in sales:
        row = []
        for value in months:
            # Fixed costs weigh on the slow months, so they can turn into a loss.
            row.append(round(value * margin * rng.uniform(0.6, 1.5) - level * margin * 0.55))
        profit.append(row)
    fields = [code, name] + [str(v) for year in sales for v in year]
    fields += [str(v) for year in profit for v in year]
    if code == "0108":
        # Founded two years ago and this year's last three months are not closed yet.
        for year_start in (2 + 24, 2 + 36 + 24):
            fields[year_start:year_start + 12] = [""] * 12
        for year_start in (2, 2 + 36):
            fields[year_start + 9:year_start + 12] = [""] * 3
    assert len(fields) == 74
    return ",".join(fields)


def main():
    rng = random.Random(20221114)
    lines = [company_line(rng, *c) for c in COMPANIES]
    out = pathlib.Path(__file__).with_name("sample.csv")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp932"))


if __name__ == "__main__":
    main()
