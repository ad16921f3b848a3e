#include "app/CTovariDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <ctime>

#include "app/ColorButton.h"
#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
#include "app/Icons.h"
#include "app/QtJobRunner.h"
#include "app/QtMessages.h"
#include "app/QtProgress.h"
#include "app/QtShell.h"
#include "app/SettingsStore.h"
#include "base/Utf8Path.h"
#include "data/DataFileReader.h"
#include "generate/BackendChoice.h"
#include "help/CAboutDlg.h"
#include "help/CHelpDlg.h"

namespace rimbalo {
namespace {

// Control ids of dialog 102.
enum : int {
  kRun = 1,
  kClose = 2,
  kList = 1000,
  kPathBox = 1001,
  kBrowse = 1002,
  kNameLeft = 1003,
  kNowText = 1006,
  kExcel = 1007,
  kPerCompany = 1010,
  kCheckAllButton = 1013,
  kUncheckAllButton = 1014,
  kProgress = 1015,
  kAbout = 1016,
  kHelp = 1017,
  kTabCode = 1018,
  kSalesColour = 1021,
  kProfitColour = 1022,
  kFirstMonth = 1023,
};

// Commands of menu 336.
enum : int {
  kCheckSelected = 343,
  kUncheckSelected = 344,
  kCheckAll = 345,
  kUncheckAll = 346,
  kInvertChecks = 347,
};

// How many entries of a drop are looked at, at most.
constexpr int kMaxDropEntries = 100;

bool HasUrls(const QMimeData* mime) {
  return mime && mime->hasUrls();
}

}  // namespace

CTovariDlg::CTovariDlg(Profile& profile, Messages* messages, QWidget* parent)
    : QDialog(parent), profile_(profile), messages_(messages), builder_(MainDialogTemplate()) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  builder_.Build(*this,
                 [this](const ControlTemplate& c, QWidget* p) { return MakeCustomControl(c, p); });
  progress_ = static_cast<QProgressBar*>(Control(kProgress));
  qtProgress_ = std::make_unique<QtProgress>(*progress_);
  runner_ = std::make_unique<QtJobRunner>(Msg(), *qtProgress_);
  ownShell_ = std::make_unique<QtShell>();

  // The size at opening is the smallest the window may become (within the screen).
  initialSize_ = size();
  setMinimumSize(initialSize_);
  rightMargin_ = width() - (list_->x() + list_->width());
  bottomMargin_ = height() - (list_->y() + list_->height());
  setWindowIcon(AppIcon());
  setWindowTitle(QStringLiteral("Rimbalo(売上高・経常利益グラフ作成ソフト)"));

  setAcceptDrops(true);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  list_->viewport()->installEventFilter(this);

  model_ = new CompanyTableModel(table_, this);
  list_->SetTableModel(model_);
  ConnectSignals();
  RestoreSettings();
  list_->setFocus();
}

CTovariDlg::~CTovariDlg() {
  // A job still running reads the table: it is stopped and waited for first.
  stop_.Request();
  runner_.reset();
}

QWidget* CTovariDlg::MakeCustomControl(const ControlTemplate& c, QWidget* parent) {
  if (c.id != kList) return nullptr;
  list_ = new CompanyListView(parent);
  return list_;
}

void CTovariDlg::ConnectSignals() {
  auto button = [this](int id) { return static_cast<QPushButton*>(Control(id)); };
  connect(button(kRun), &QPushButton::clicked, this, &CTovariDlg::OnOK);
  connect(button(kClose), &QPushButton::clicked, this, &QDialog::reject);
  connect(button(kBrowse), &QPushButton::clicked, this, &CTovariDlg::BrowseDataFile);
  connect(button(kCheckAllButton), &QPushButton::clicked, this, [this] { RunCommand(kCheckAll); });
  connect(button(kUncheckAllButton), &QPushButton::clicked, this,
          [this] { RunCommand(kUncheckAll); });
  connect(button(kAbout), &QPushButton::clicked, this, [this] {
    CAboutDlg about(this);
    about.exec();
  });
  connect(button(kHelp), &QPushButton::clicked, this, [this] {
    CHelpDlg help(this);
    help.exec();
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &CTovariDlg::ShowListMenu);
}

Messages& CTovariDlg::Msg() {
  if (messages_) return *messages_;
  if (!ownMessages_) ownMessages_ = std::make_unique<QtMessages>(this);
  return *ownMessages_;
}

void CTovariDlg::CheckRadio(int firstId, int index) {
  static_cast<QRadioButton*>(Control(firstId + index))->setChecked(true);
}

bool CTovariDlg::IsRadioChecked(int id) const {
  return static_cast<QRadioButton*>(Control(id))->isChecked();
}

void CTovariDlg::RestoreSettings() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  const std::filesystem::path exeDir =
      PathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
  const RestoredSettings r = ReadSettings(profile_, exeDir, now);
  const DialogOptions& o = r.options;

  CheckRadio(kNameLeft, o.NamePos);
  static_cast<QComboBox*>(Control(kFirstMonth))->setCurrentIndex(o.FirstMon - 1);
  CheckRadio(kExcel, o.FileType);
  CheckRadio(kPerCompany, o.Houhou);
  CheckRadio(kTabCode, o.TabName);
  settings_.TabCol1 = o.TabCol1;
  static_cast<ColorButton*>(Control(kSalesColour))->SetColor(o.TabCol1);
  settings_.TabCol2 = o.TabCol2;
  static_cast<ColorButton*>(Control(kProfitColour))->SetColor(o.TabCol2);
  if (r.dataFile) LoadFile(QString::fromStdString(PathToUtf8(*r.dataFile)));
  if (r.storedCount > 0 && r.storedFlags) {
    table_.ApplyStoredChecks(r.storedCount, *r.storedFlags);
    model_->ChecksChanged();
  }
  static_cast<QLineEdit*>(Control(kNowText))->setText(QString::fromStdString(o.NowText));
}

void CTovariDlg::SaveSettings(GenerationSettings& settings) {
  DialogOptions o;
  o.Path = static_cast<QLineEdit*>(Control(kPathBox))->text().toStdString();
  o.NamePos = RadioIndex(IsRadioChecked(kNameLeft + 1), IsRadioChecked(kNameLeft + 2));
  o.FirstMon = static_cast<QComboBox*>(Control(kFirstMonth))->currentIndex() + 1;
  o.NowText = static_cast<QLineEdit*>(Control(kNowText))->text().toStdString();
  o.FileType = RadioIndex(IsRadioChecked(kExcel + 1), IsRadioChecked(kExcel + 2));
  o.Houhou = RadioIndex(IsRadioChecked(kPerCompany + 1), IsRadioChecked(kPerCompany + 2));
  o.TabName = RadioIndex(IsRadioChecked(kTabCode + 1), IsRadioChecked(kTabCode + 2));
  o.TabCol1 = static_cast<ColorButton*>(Control(kSalesColour))->Color();
  o.TabCol2 = static_cast<ColorButton*>(Control(kProfitColour))->Color();
  WriteSettings(profile_, table_, o, settings);
}

void CTovariDlg::SetRunButtonEnabled(bool enabled) {
  Control(kRun)->setEnabled(enabled);
}

void CTovariDlg::SetWaitCursor(bool waiting) {
  // On the window alone, so message boxes and the stop button keep the arrow; busy, not
  // wait, since the window still answers.
  if (waiting) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void CTovariDlg::SetRunning(bool running) {
  running_ = running;
  // The job reads the table and the options: nothing may change them meanwhile.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != Control(kClose) && child != progress_) child->setEnabled(!running);
  }
  setAcceptDrops(!running);
  auto* close = static_cast<QPushButton*>(Control(kClose));
  close->setText(running ? QStringLiteral("中止") : QStringLiteral("終了"));
  close->setEnabled(true);
  close->setCursor(Qt::ArrowCursor);
  if (running) close->setFocus();
}

void CTovariDlg::reject() {
  if (!running_) {
    QDialog::reject();
    return;
  }
  stop_.Request();
  auto* close = static_cast<QPushButton*>(Control(kClose));
  close->setText(QStringLiteral("中止中..."));
  close->setEnabled(false);
}

void CTovariDlg::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(event);
}

void CTovariDlg::EndDialog() {
  QDialog::accept();
}

void CTovariDlg::OnOK() {
  if (running_) return;
  // The backend is chosen per run, so a spreadsheet application or LibreOffice installed
  // while the window is open is found; it is kept until the job is done.
  runBackend_ = backend_ ? nullptr : ChooseBackend();
  RunServices services{Msg(),
                       *qtProgress_,
                       shell_ ? *shell_ : *ownShell_,
                       backend_ ? *backend_ : *runBackend_,
                       PathFromUtf8(QCoreApplication::applicationDirPath().toStdString()),
                       runner_.get(),
                       &stop_};
  RunGeneration(table_, settings_, *this, services);
}

bool CTovariDlg::LoadFile(const QString& path) {
  const int rowsBefore = table_.RowCount();
  const bool loaded = LoadDataFile(PathFromUtf8(path.toStdString()), table_, Msg());
  if (loaded) {
    model_->Reset();
    static_cast<QLineEdit*>(Control(kPathBox))->setText(QDir::toNativeSeparators(path));
    list_->FitColumnWidths(table_);
  } else if (table_.RowCount() != rowsBefore) {
    // A read that failed half-way keeps what it read; the widths stay as they were.
    std::vector<int> widths;
    for (int c = 0; c < kColumnCount; ++c) widths.push_back(list_->columnWidth(c));
    model_->Reset();
    for (int c = 0; c < kColumnCount; ++c) list_->setColumnWidth(c, widths[c]);
  } else {
    model_->AllChanged();
  }
  return loaded;
}

void CTovariDlg::BrowseDataFile() {
  // The dialog opens where the current data file lies, not in the working folder.
  const QFileInfo current(static_cast<QLineEdit*>(Control(kPathBox))->text());
  const QString folder = current.absoluteDir().exists() && !current.filePath().isEmpty()
                             ? current.absolutePath()
                             : QString();
  const QString path =
      chooseFile_ ? chooseFile_()
                  : QFileDialog::getOpenFileName(this, QStringLiteral("ファイルを指定"), folder,
                                                 QStringLiteral("読込みファイル (*.csv *.txt);;"
                                                                "全てのファイル (*.*)"));
  if (path.isEmpty()) return;
  LoadFile(path);
}

void CTovariDlg::HandleDrop(const QList<QUrl>& urls) {
  if (running_) return;  // the job reads the table
  for (int i = 0; i < urls.size() && i < kMaxDropEntries; ++i) {
    if (!urls[i].isLocalFile()) continue;
    const QString path = urls[i].toLocalFile();
    if (QFileInfo(path).isDir()) continue;
    LoadFile(path);
    return;
  }
}

void CTovariDlg::ShowListMenu(const QPoint& viewportPos) {
  if (!list_->indexAt(viewportPos).isValid()) return;
  QMenu menu(this);
  for (const MenuItemTemplate& item : ListMenuTemplate()) {
    if (item.command == 0) {
      menu.addSeparator();
    } else {
      menu.addAction(QString::fromUtf8(item.text))->setData(item.command);
    }
  }
  // Centred horizontally on the cursor, as the pop-up opens where the click was.
  const QPoint cursor = QCursor::pos();
  const QPoint at(cursor.x() - menu.sizeHint().width() / 2, cursor.y());
  QAction* chosen = runMenu_ ? runMenu_(menu, at) : menu.exec(at);
  if (chosen) RunCommand(chosen->data().toInt());
}

void CTovariDlg::RunCommand(int command) {
  const std::vector<int> selected = list_->SelectedRows();
  switch (command) {
    case kCheckSelected:
      CheckSelected(table_, selected);
      break;
    case kUncheckSelected:
      UncheckSelected(table_, selected);
      break;
    case kCheckAll:
      CheckAll(table_);
      break;
    case kUncheckAll:
      UncheckAll(table_);
      break;
    case kInvertChecks:
      InvertChecks(table_);
      break;
    default:
      return;
  }
  model_->ChecksChanged();
}

void CTovariDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The first size is the template's; the controls already stand as it places them.
  if (!event->oldSize().isValid() || !list_ || !progress_) return;
  const int cx = event->size().width();
  const int cy = event->size().height();
  // The margins the template gave at opening, in this window's own pixels.
  const int width = std::max(0, cx - list_->x() - rightMargin_);
  progress_->resize(width, progress_->height());
  list_->resize(width, std::max(0, cy - list_->y() - bottomMargin_));
}

void CTovariDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (centred_) return;
  centred_ = true;
  const QScreen* s = screen();
  if (!s) return;
  // At a large scale the template's size can exceed the screen: the window, and its
  // smallest size, then fit the screen's free area, title bar included.
  const QRect available = s->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
  setMinimumSize(initialSize_.boundedTo(room));
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  move(available.center() - rect().center());
}

void CTovariDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (HasUrls(event->mimeData())) event->acceptProposedAction();
}

void CTovariDlg::dragMoveEvent(QDragMoveEvent* event) {
  if (HasUrls(event->mimeData())) event->acceptProposedAction();
}

void CTovariDlg::dropEvent(QDropEvent* event) {
  if (!HasUrls(event->mimeData())) return;
  event->acceptProposedAction();
  HandleDrop(event->mimeData()->urls());
}

bool CTovariDlg::eventFilter(QObject* watched, QEvent* event) {
  // Files dropped on any control reach the window, as if dropped on the window itself.
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!HasUrls(drag->mimeData())) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!HasUrls(drop->mimeData())) break;
      drop->acceptProposedAction();
      HandleDrop(drop->mimeData()->urls());
      return true;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace rimbalo
