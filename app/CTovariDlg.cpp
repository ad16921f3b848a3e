#include "app/CTovariDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <ctime>

#include "app/CompanyListView.h"
#include "app/CompanyTableModel.h"
#include "app/DataFileDialog.h"
#include "app/QtPreviewWindow.h"
#include "base/Utf8Path.h"
#include "generate/BackendChoice.h"
#include "help/CAboutDlg.h"
#include "help/CHelpDlg.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "settings/QSettingsProfile.h"
#include "shared/DataFileLookup.h"
#include "widgets/ColorButton.h"
#include "widgets/Icons.h"
#include "widgets/QtJobRunner.h"
#include "widgets/QtMessages.h"
#include "widgets/QtProgress.h"
#include "widgets/ScreenFit.h"

namespace rimbalo {
namespace {

using namespace main_dialog;

bool HasUrls(const QMimeData* mime) {
  return mime && mime->hasUrls();
}

// The local paths of `urls`; an empty path for an entry that is no local file.
std::vector<std::filesystem::path> LocalPaths(const QList<QUrl>& urls) {
  std::vector<std::filesystem::path> entries;
  for (const QUrl& url : urls) {
    entries.push_back(url.isLocalFile() ? PathFromUtf8(url.toLocalFile().toStdString())
                                        : std::filesystem::path());
  }
  return entries;
}

// A backend lent by a test, for the one run that owns it.
class BorrowedBackend : public SpreadsheetBackend {
 public:
  explicit BorrowedBackend(SpreadsheetBackend& backend) : backend_(backend) {}
  std::unique_ptr<Application> Start() override { return backend_.Start(); }
  bool CanExportPdf() const override { return backend_.CanExportPdf(); }

 private:
  SpreadsheetBackend& backend_;
};

// The desktop, or the one a test put in its place.
class RoutedShell : public Shell {
 public:
  explicit RoutedShell(Shell*& replacement) : replacement_(replacement) {}
  std::optional<std::filesystem::path> DesktopPath() override { return Target().DesktopPath(); }
  bool OpenFolder(const std::filesystem::path& folder) override {
    return Target().OpenFolder(folder);
  }

 private:
  Shell& Target() { return replacement_ ? *replacement_ : own_; }
  Shell*& replacement_;
  QtShell own_;
};

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now;
}

}  // namespace

CTovariDlg::CTovariDlg(Profile& profile, Messages* messages, QWidget* parent)
    : QDialog(parent), builder_(MainDialogTemplate()) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  builder_.Build(*this,
                 [this](const ControlTemplate& c, QWidget* p) { return MakeCustomControl(c, p); });
  progress_ = static_cast<QProgressBar*>(Control(kProgress));
  qtProgress_ = std::make_unique<QtProgress>(*progress_);
  if (!messages) {
    ownMessages_ = std::make_unique<QtMessages>(this);
    messages = ownMessages_.get();
  }
  runner_ = std::make_unique<QtJobRunner>(*messages, *qtProgress_);
  heldMessages_ = std::make_unique<HeldMessages>(*messages);
  routedShell_ = std::make_unique<RoutedShell>(testShell_);
  core_ = std::make_unique<MainDialog>(
      static_cast<DialogWindow&>(*this), static_cast<CompanyListControl&>(*this), profile,
      *heldMessages_,
      RunEnvironment{
          *qtProgress_, *routedShell_,
          [this]() -> std::unique_ptr<SpreadsheetBackend> {
            if (testBackend_) return std::make_unique<BorrowedBackend>(*testBackend_);
            return ChooseBackend();
          },
          DataFileFolders(PathFromUtf8(QCoreApplication::applicationDirPath().toStdString())),
          runner_.get()});

  setWindowIcon(AppIcon());
  setWindowTitle(QString::fromUtf8(FormatString(msg::kAppTitle, {})));
  setAcceptDrops(true);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  list_->viewport()->installEventFilter(this);

  model_ = new CompanyTableModel(core_->Table(), this);
  list_->SetTableModel(model_);
  previewSection_ = std::make_unique<QSettingsProfile>(QStringLiteral("Preview"));
  preview_ = new QtPreviewWindow(*previewSection_, this);
  core_->SetPreviewWindow(preview_);
  ConnectSignals();
  MakeRoomForBarText();
  core_->OnInitDialog(Rect{0, 0, width(), height()}, LocalNow());
  MeasureMargins(size());
  if (const auto smallest = core_->OnGetMinMaxInfo()) {
    setMinimumSize(smallest->width, smallest->height);
  }
  new ScreenFit(*this, [this](QSize room) { return FitToScreen(room); });
  list_->setFocus();
}

CTovariDlg::~CTovariDlg() {
  // A job still running reads the core's table: it is stopped and waited for first.
  if (core_) core_->OnCancel();
  runner_.reset();
}

void CTovariDlg::MakeRoomForBarText() {
  // A run's count is written on the bar in the window's own face and size: the bar is made
  // as tall as a line of it (and its frame), and the list starts that much lower.
  const int needed = QFontMetrics(font()).height() + 2;
  const int extra = needed - progress_->height();
  if (extra <= 0) return;
  progress_->resize(progress_->width(), needed);
  list_->setGeometry(list_->x(), list_->y() + extra, list_->width(),
                     std::max(0, list_->height() - extra));
}

void CTovariDlg::MeasureMargins(QSize client) {
  // The margins as the template places them, in this window's own pixels.
  const QRect bar = progress_->geometry();
  core_->MeasureMargins(client.width(), client.height(),
                        Rect{bar.x(), bar.y(), bar.x() + bar.width(), bar.y() + bar.height()},
                        Size{list_->width(), list_->height()});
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
  for (int id : {kCheckAllButton, kUncheckAllButton}) {
    connect(button(id), &QPushButton::clicked, this, [this, id] { RunCommand(id); });
  }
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
  // The preview: opened on a double-clicked row, following the current row and the options
  // it shows.
  connect(list_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { core_->OpenPreview(index.row()); });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { core_->OnCurrentRowChanged(current.row()); });
  for (int id : {kNameLeft, kNameCentre, kNameRight}) {
    connect(static_cast<QRadioButton*>(Control(id)), &QRadioButton::toggled, this,
            [this, id](bool on) {
              if (on) core_->OnControlChanged(id);
            });
  }
  connect(static_cast<QComboBox*>(Control(kFirstMonth)), &QComboBox::currentIndexChanged, this,
          [this] { core_->OnControlChanged(kFirstMonth); });
  connect(static_cast<QLineEdit*>(Control(kNowText)), &QLineEdit::textEdited, this,
          [this] { core_->OnControlChanged(kNowText); });
}

std::string CTovariDlg::Text(int id) const {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    return button->text().toStdString();
  }
  return static_cast<QLineEdit*>(Control(id))->text().toStdString();
}

void CTovariDlg::SetText(int id, const std::string& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    button->setText(QString::fromStdString(text));
    return;
  }
  static_cast<QLineEdit*>(Control(id))->setText(QString::fromStdString(text));
}

bool CTovariDlg::IsChecked(int id) const {
  return static_cast<QRadioButton*>(Control(id))->isChecked();
}

void CTovariDlg::CheckRadioButton(int /*firstId*/, int /*lastId*/, int checkedId) {
  // The group is exclusive: checking one unchecks the others.
  static_cast<QRadioButton*>(Control(checkedId))->setChecked(true);
}

int CTovariDlg::ComboIndex(int id) const {
  return static_cast<QComboBox*>(Control(id))->currentIndex();
}

void CTovariDlg::SetComboIndex(int id, int index) {
  static_cast<QComboBox*>(Control(id))->setCurrentIndex(index);
}

void CTovariDlg::SetEnabled(int id, bool enabled) {
  Control(id)->setEnabled(enabled);
}

Colour CTovariDlg::ColourOf(int id) const {
  return static_cast<ColorButton*>(Control(id))->Color();
}

void CTovariDlg::SetColour(int id, Colour colour) {
  static_cast<ColorButton*>(Control(id))->SetColor(colour);
}

void CTovariDlg::SetWaitCursor(bool waiting) {
  // On the window alone, so message boxes and 中止 keep the arrow; busy, not wait, since
  // the window still answers.
  if (waiting) {
    setCursor(Qt::BusyCursor);
    Control(kClose)->setCursor(Qt::ArrowCursor);
  } else {
    unsetCursor();
  }
}

void CTovariDlg::reject() {
  if (!core_ || core_->OnCancel()) QDialog::reject();
}

void CTovariDlg::closeEvent(QCloseEvent* event) {
  if (core_ && core_->Running()) {
    event->ignore();
    core_->OnCancel();
    return;
  }
  QDialog::closeEvent(event);
}

void CTovariDlg::EndDialog() {
  QDialog::accept();
}

void CTovariDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the window is painted, so the boxes stand over it.
  QTimer::singleShot(0, this, [this] { heldMessages_->Release(); });
}

std::string CTovariDlg::ChooseDataFile() {
  // The dialog opens where the current data file lies, not in the working folder.
  const QFileInfo current(static_cast<QLineEdit*>(Control(kPathBox))->text());
  const QString folder = !current.filePath().isEmpty() && current.absoluteDir().exists()
                             ? current.absolutePath()
                             : QString();
  if (chooseFile_) return chooseFile_().toStdString();
  const std::unique_ptr<QFileDialog> chooser(MakeDataFileDialog(this, folder));
  if (chooser->exec() != QDialog::Accepted) return {};
  return chooser->selectedFiles().value(0).toStdString();
}

int CTovariDlg::TrackListMenu() {
  QMenu menu(this);
  for (const MenuItemTemplate& item : ListMenuTemplate()) {
    if (item.command == 0) {
      menu.addSeparator();
    } else {
      menu.addAction(QString::fromUtf8(item.text))->setData(item.command);
    }
  }
  // In some faces the style draws an item a few pixels narrower than it measured it, and
  // cuts the longest one: a character's slack keeps every item whole.
  menu.setMinimumWidth(menu.sizeHint().width() + menu.fontMetrics().averageCharWidth());
  // Centred horizontally on the cursor, as the pop-up opens where the click was.
  const QPoint cursor = QCursor::pos();
  const QPoint at(cursor.x() - menu.sizeHint().width() / 2, cursor.y());
  QAction* chosen = runMenu_ ? runMenu_(menu, at) : menu.exec(at);
  return chosen ? chosen->data().toInt() : 0;
}

void CTovariDlg::Reload() {
  // Resetting the model must not undo the widths the list has.
  std::vector<int> widths;
  for (int c = 0; c < kColumnCount; ++c) widths.push_back(list_->columnWidth(c));
  model_->Reset();
  for (int c = 0; c < kColumnCount; ++c) list_->setColumnWidth(c, widths[c]);
  // New rows are seen from their start, the header too, even when there are none.
  list_->horizontalScrollBar()->setValue(0);
}

void CTovariDlg::FitColumnWidths() {
  list_->FitColumnWidths(core_->Table());
}

void CTovariDlg::RepaintRows() {
  model_->AllChanged();
}

std::vector<int> CTovariDlg::SelectedRows() const {
  return list_->SelectedRows();
}

void CTovariDlg::OnOK() {
  heldMessages_->Release();
  core_->OnOK();
}

void CTovariDlg::BrowseDataFile() {
  heldMessages_->Release();
  core_->BrowseDataFile();
}

bool CTovariDlg::LoadFile(const QString& path) {
  heldMessages_->Release();
  return core_->LoadFile(PathFromUtf8(path.toStdString()));
}

void CTovariDlg::HandleDrop(const QList<QUrl>& urls) {
  // A drop comes from the user at a window on screen.
  heldMessages_->Release();
  core_->OnDropFiles(LocalPaths(urls));
}

void CTovariDlg::OpenCommandLine(const QList<QUrl>& urls) {
  core_->OpenCommandLineFiles(LocalPaths(urls));
}

void CTovariDlg::ShowListMenu(const QPoint& viewportPos) {
  const QModelIndex index = list_->indexAt(viewportPos);
  core_->ShowListMenu(index.isValid() ? index.row() : -1);
}

void CTovariDlg::RunCommand(int command) {
  core_->OnCommand(command);
}

void CTovariDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The first size is the template's; the controls already stand as it places them.
  if (!event->oldSize().isValid() || fitting_ || !list_ || !progress_ || !core_) return;
  const QRect bar = progress_->geometry();
  const ResizedControls sizes =
      core_->OnSize(event->size().width(), event->size().height(),
                    Rect{bar.x(), bar.y(), bar.x() + bar.width(), bar.y() + bar.height()});
  progress_->resize(sizes.progress.width, sizes.progress.height);
  list_->resize(sizes.list.width, sizes.list.height);
}

bool CTovariDlg::FitToScreen(QSize room) {
  // At a large scale the template's size can exceed the screen's free area (title bar
  // included): the controls are then placed smaller so that all of them stay in reach,
  // and the window's smallest size is the size it opens with.
  if (builder_.FitInto(*this, room)) {
    const QSize fitted = builder_.DialogSize();
    setMinimumSize(fitted);
    // The controls already stand at their places for this size, as at any opening.
    fitting_ = true;
    resize(fitted);
    fitting_ = false;
    MakeRoomForBarText();
    MeasureMargins(fitted);
    FitColumnWidths();
  }
  setMinimumSize(minimumSize().boundedTo(room));
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  return true;  // the main window always opens centred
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
  // The menu key or Shift+F10 in the list: its menu for the current row, wherever the
  // mouse is, so the keyboard alone reaches the check commands and the preview.
  if (event->type() == QEvent::ContextMenu && (watched == list_ || watched == list_->viewport()) &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    core_->ShowListMenu(list_->currentIndex().isValid() ? list_->currentIndex().row() : -1);
    return true;
  }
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
