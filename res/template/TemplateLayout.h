// Where everything stands on a template sheet. Rows and columns are zero-based, as the writer
// library counts them; the comments give the A1 addresses the program and its tests use.
#pragma once

#include <cstdint>

namespace rimbalo::layout {

// Columns.
inline constexpr std::uint16_t kColMargin = 0;      // A: a narrow gutter left of everything
inline constexpr std::uint16_t kColLabel = 1;       // B: row labels, and the company label in B1
inline constexpr std::uint16_t kColFirstMonth = 2;  // C: month index 0
inline constexpr std::uint16_t kColLastMonth = 13;  // N: month index 11, and the as-of text in N31
inline constexpr std::uint16_t kColTotal = 14;      // O: 合計
inline constexpr int kMonths = 12;

// Rows written by the program.
inline constexpr std::uint32_t kRowCompanyLabel = 0;     // 1: B1, merged B1:O1
inline constexpr std::uint32_t kRowAsOf = 30;            // 31: N31
inline constexpr std::uint32_t kRowMonths = 31;          // 32: C32:N32 month numbers
inline constexpr std::uint32_t kRowCurrent = 32;         // 33: 当期
inline constexpr std::uint32_t kRowPrevious = 33;        // 34: 前期
inline constexpr std::uint32_t kRowBeforePrevious = 41;  // 42: 前々期

// The template's own rows.
inline constexpr std::uint32_t kRowTitle = 1;               // 2: sheet title
inline constexpr std::uint32_t kRowChartTop = 2;            // 3: charts start here
inline constexpr std::uint32_t kRowChartBottom = 29;        // 30: charts end here
inline constexpr std::uint32_t kRowDifference = 34;         // 35: 前年差
inline constexpr std::uint32_t kRowRatio = 35;              // 36: 前年比
inline constexpr std::uint32_t kRowCumCurrent = 36;         // 37: 当期累計
inline constexpr std::uint32_t kRowCumPrevious = 37;        // 38: 前期累計
inline constexpr std::uint32_t kRowCumDifference = 38;      // 39: 累計前年差
inline constexpr std::uint32_t kRowCumRatio = 39;           // 40: 累計前年比
inline constexpr std::uint32_t kRowSpacer = 40;             // 41: gap before the third year
inline constexpr std::uint32_t kRowCumBeforePrevious = 42;  // 43: 前々期累計
inline constexpr std::uint32_t kRowLast = kRowCumBeforePrevious;
// 45, hidden, below the print area: 当期 as the trend chart draws it (#N/A for months still to
// come, so the line stops there), and in O45 the number of months the current year has so far.
inline constexpr std::uint32_t kRowChartCurrent = 44;

// The two charts share rows 3 to 30; the trend chart covers B:H, the cumulative chart I:O.
inline constexpr std::uint16_t kColTrendChartFirst = kColLabel;  // B
inline constexpr std::uint16_t kColTrendChartLast = 7;           // H
inline constexpr std::uint16_t kColCumChartFirst = 8;            // I
inline constexpr std::uint16_t kColCumChartLast = kColTotal;     // O

}  // namespace rimbalo::layout
