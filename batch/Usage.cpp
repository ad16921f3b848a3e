#include "batch/Usage.h"

namespace rimbalo {

std::string_view UsageText() {
  return R"(使い方 / Usage:
  rimbalo-batch [オプション] 読込みファイル        グラフを作成 / make the workbooks
  rimbalo-batch --list 読込みファイル              リストを表示 / print the list

指定しないオプションは前回の設定を使います。
Options not given take the stored settings of the window.

会社の選択 / Companies (default: every row):
  --codes CODE,...       コードで選択 / by code as the list shows it
  --rows 1-5,8           行番号で選択 (1から) / by row number from 1
オプション / Options:
  --name-pos left|center|right             社名の位置 / company name position
  --first-month 1..12                      期首月 / first month of the fiscal year
  --as-of TEXT                             現在日付の文字 / as-of text (2022年11月現在)
  --output xlsx|pdf|both                   作成種別 / output kind
  --method per-company|by-company|by-kind  作成方法 / 1社1ファイル, 会社ごと, 種別ごと
  --tab-name code|name|both                シート名 / sheet tab names
  --tab-colors RRGGBB,RRGGBB               売上高・経常利益のタブの色 / tab colours
  --out DIR              出力先 (既定: デスクトップの「新規フォルダ」) / output folder;
                         既存のファイルは上書きしません / existing files are never replaced
  --template PATH        原本ファイル / template workbook (既定 default: Org.xlsx を
                         実行ファイルと同じ場所, ~/.local/share/Rimbalo, /usr/share/rimbalo
                         の順に探す / looked for beside the program, then in those folders)
  --libreoffice PATH     PDFの作成に使うLibreOffice / LibreOffice program for PDFs
  --save-settings        設定を保存 (画面の作成実行と同じ) / store the settings
  --verbose              PDFを保存したブックから作り直した理由を出力先の rimbalo-batch.log
                         に書く / log LibreOffice's reasons in the output folder
  --list                 リストをタブ区切りで表示 (行番号, 74項目, チェック)
                         print the list as tab-separated UTF-8 (row, 74 cells, check)
  -h, --help             この説明 / this help

終了コード / Exit codes: 0 成功 success, 1 作成に失敗 run failed, 2 指定の誤り bad usage or input
)";
}

}  // namespace rimbalo
