#include "generate/pdf/WarmOffice.h"

#include <rtl/digest.h>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XHeaderFooterContent.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellHoriJustify.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextField.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XUpdatable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/ExitCleanup.h"
#include "base/Utf8Path.h"
#include "generate/SpreadsheetModel.h"
#include "generate/pdf/ChildProcess.h"
#include "generate/pdf/OfficeInstall.h"

namespace rimbalo {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

OUString Utf16(const std::string& text) {
  return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

std::string Utf8(const OUString& text) {
  return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

// The file URL of a local path, as LibreOffice's loader and exporter take it.
OUString FileUrlOf(const std::filesystem::path& path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(Utf16(PathToUtf8(path)), url) !=
      osl::FileBase::E_None) {
    throw std::runtime_error("no file URL for " + PathToUtf8(path));
  }
  return url;
}

// The component context of this process, made once: it knows LibreOffice's types, so
// calls into the office can be bridged.
Reference<css::uno::XComponentContext> LocalContext() {
  static std::once_flag once;
  static Reference<css::uno::XComponentContext> context;
  static std::string failure;
  std::call_once(once, [] {
    try {
      rtl::Bootstrap::set("URE_MORE_TYPES", "file://" RIMBALO_URE_DIR "/types/offapi.rdb");
      context = cppu::defaultBootstrap_InitialComponentContext("file://" RIMBALO_URE_DIR "/unorc");
    } catch (const css::uno::Exception& e) {
      failure = Utf8(e.Message);
    }
  });
  if (!context.is()) throw std::runtime_error("UNO bootstrap failed: " + failure);
  return context;
}

// The sockets an office makes in /tmp and leaves there when it is killed: its pipe for
// the component interface, and the one through which a second start with the same profile
// would hand over (named, as the office names it, after the MD5 of the profile's URL).
std::vector<std::string> OfficeSockets(const OUString& profileUrl, const std::string& pipeName) {
  const std::string prefix = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_";
  sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
  rtl_digest_MD5(profileUrl.getStr(), profileUrl.getLength() * sizeof(sal_Unicode), digest,
                 sizeof digest);
  std::string hex;
  for (sal_uInt8 byte : digest) hex += Utf8(OUString::number(byte, 16));
  return {prefix + pipeName, prefix + "SingleOfficeIPC_" + hex};
}

// Removes the sockets in /tmp that offices ended together with their run (kill -9 of every
// process of it) could not: this program's pipes, and the hand-over sockets of any
// profile. One that refuses a connection and is a minute old has no office behind it (a
// younger one may belong to an office between its bind and its listen).
void RemoveStaleSockets() {
  const std::string prefix = "OSL_PIPE_" + std::to_string(getuid()) + "_";
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix + "rimbalo-", 0) != 0 && name.rfind(prefix + "SingleOfficeIPC_", 0) != 0)
      continue;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
      continue;
    if (now - std::chrono::system_clock::from_time_t(st.st_mtime) < std::chrono::minutes(1))
      continue;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (entry.path().native().size() >= sizeof address.sun_path) continue;
    std::strcpy(address.sun_path, entry.path().c_str());
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return;
    const bool refused =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno == ECONNREFUSED;
    close(probe);
    if (refused) unlink(entry.path().c_str());
  }
}

// Column and row (from 0) of an A1 address.
std::pair<sal_Int32, sal_Int32> CellPosition(const std::string& cell) {
  sal_Int32 column = 0;
  size_t i = 0;
  for (; i < cell.size() && std::isalpha(static_cast<unsigned char>(cell[i])); ++i)
    column = column * 26 + (std::toupper(static_cast<unsigned char>(cell[i])) - 'A' + 1);
  sal_Int32 row = 0;
  for (; i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i])); ++i)
    row = row * 10 + (cell[i] - '0');
  if (column == 0 || row == 0 || i != cell.size())
    throw std::runtime_error("not a cell address: " + cell);
  return {column - 1, row - 1};
}

css::table::CellHoriJustify Justify(int16_t alignment) {
  switch (alignment) {
    case kAlignLeft:
      return css::table::CellHoriJustify_LEFT;
    case kAlignCenter:
      return css::table::CellHoriJustify_CENTER;
    case kAlignRight:
      return css::table::CellHoriJustify_RIGHT;
    default:
      throw std::runtime_error("unknown alignment " + std::to_string(alignment));
  }
}

// Stores `text` in the cell at `key` (sheet, column, row) as a plain text cell: no number
// recognition, and no paragraph formatting that would override the cell's alignment.
void SetText(const Reference<css::container::XIndexAccess>& sheets,
             const std::pair<int, std::pair<sal_Int32, sal_Int32>>& key, const OUString& text) {
  Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(key.first), UNO_QUERY_THROW);
  const auto [column, row] = key.second;
  Reference<css::sheet::XCellRangeData> range(
      sheet->getCellRangeByPosition(column, row, column, row), UNO_QUERY_THROW);
  css::uno::Sequence<css::uno::Any> line(1);
  line.getArray()[0] <<= text;
  css::uno::Sequence<css::uno::Sequence<css::uno::Any>> data(1);
  data.getArray()[0] = line;
  range->setDataArray(data);
}

// A cell's template contents, kept to give them back before the next export.
struct Original {
  css::table::CellContentType type = css::table::CellContentType_EMPTY;
  double value = 0;
  OUString text;
  std::optional<css::uno::Any> justify;  // set once the alignment was changed
  bool contentKept = false;              // type, value and text hold the template's
};

// Adds what the fields of `text` print to `facts`; an unreadable text counts as a name.
void ScanFields(const Reference<css::text::XText>& text, TemplateFacts& facts) {
  if (!text.is() || text->getString().isEmpty()) return;
  Reference<css::container::XEnumerationAccess> paragraphs(text, UNO_QUERY);
  if (!paragraphs.is()) {
    facts.nameFields = true;
    return;
  }
  auto eachParagraph = paragraphs->createEnumeration();
  while (eachParagraph->hasMoreElements()) {
    Reference<css::container::XEnumerationAccess> portions(eachParagraph->nextElement(), UNO_QUERY);
    if (!portions.is()) {
      facts.nameFields = true;
      continue;
    }
    auto eachPortion = portions->createEnumeration();
    while (eachPortion->hasMoreElements()) {
      Reference<css::beans::XPropertySet> portion(eachPortion->nextElement(), UNO_QUERY);
      if (!portion.is()) continue;
      OUString kind;
      portion->getPropertyValue("TextPortionType") >>= kind;
      if (kind != "TextField") continue;
      Reference<css::lang::XServiceInfo> field(portion->getPropertyValue("TextField"), UNO_QUERY);
      bool known = false;
      if (field.is()) {
        for (const OUString& service : field->getSupportedServiceNames()) {
          if (service.endsWith(".PageNumber") || service.endsWith(".PageCount")) {
            facts.pageFields = true;
            known = true;
          } else if (service.endsWith(".DateTime") || service.endsWith(".Date") ||
                     service.endsWith(".Time")) {
            known = true;  // printed at the moment of the export either way
          }
        }
      }
      if (!known) facts.nameFields = true;
    }
  }
}

}  // namespace

struct WarmOffice::State {
  std::mutex childMutex;
  std::optional<ChildProcess> child;
  // Closed by Kill: a call waiting on the office ends only when our side of the pipe does,
  // and the office's side may be held open by a process that outlives it.
  Reference<css::connection::XConnection> connection;
  std::vector<std::string> sockets;  // removed once the office is gone
  std::vector<int> socketTickets;
  std::string pipeName;
  Reference<css::uno::XComponentContext> remote;
  Reference<css::lang::XComponent> document;
  Reference<css::container::XIndexAccess> sheets;
  // The charts of each sheet, held running so they follow the cells they show.
  std::vector<std::vector<Reference<css::uno::XInterface>>> charts;
  std::map<std::pair<int, std::pair<sal_Int32, sal_Int32>>, Original> originals;
  // Cells holding a write of an earlier export, with what it wrote: a write of the same
  // value again is left out, as every call is a round trip.
  std::map<std::pair<int, std::pair<sal_Int32, sal_Int32>>, css::uno::Any> contentChanged;
  std::map<std::pair<int, std::pair<sal_Int32, sal_Int32>>, int16_t> justifyChanged;
  std::vector<Reference<css::sheet::XSpreadsheet>> sheetObjects;  // by index, asked once
  // Each sheet's print areas as loaded; the sheets whose areas are cleared, not printed.
  std::vector<css::uno::Sequence<css::table::CellRangeAddress>> printAreas;
  std::set<int> leftOut;
};

bool WarmOffice::Supported() {
  return true;
}

WarmOffice::WarmOffice(const std::filesystem::path& program, const std::filesystem::path& profile,
                       const std::string& pipeName, const std::filesystem::path& log,
                       const std::vector<std::pair<std::string, std::string>>& environment)
    : state_(std::make_unique<State>()) {
  // The bridge writes to the office's pipe from its own threads; an office that died or
  // was ended would otherwise take this program with it on that write. The children
  // started here get the default back.
  static std::once_flag pipeSignal;
  std::call_once(pipeSignal, [] {
    std::signal(SIGPIPE, SIG_IGN);
    RemoveStaleSockets();
  });
  state_->pipeName = pipeName;
  const OUString profileUrl = FileUrlOf(profile);
  state_->sockets = OfficeSockets(profileUrl, pipeName);
  for (const auto& socket : state_->sockets) state_->socketTickets.push_back(TrackPath(socket));
  const std::vector<std::string> args = {"-env:UserInstallation=" + Utf8(profileUrl),
                                         "--headless",
                                         "--invisible",
                                         "--norestore",
                                         "--nologo",
                                         "--nodefault",
                                         "--nolockcheck",
                                         "--accept=pipe,name=" + pipeName + ";urp;"};
  try {
    state_->child = ChildProcess::Start(OfficeProcessProgram(program), args, log, environment,
                                        kOfficeRestartStatus);
  } catch (...) {
    for (int ticket : state_->socketTickets) ForgetPath(ticket);
    throw;
  }
}

WarmOffice::~WarmOffice() {
  // Dropping the proxies first lets the bridge close without waiting on the office.
  try {
    state_->sheets.clear();
    state_->document.clear();
    state_->remote.clear();
  } catch (...) {
  }
  Kill();
}

void WarmOffice::Kill() {
  std::lock_guard<std::mutex> lock(state_->childMutex);
  if (state_->connection.is()) {
    try {
      state_->connection->close();
    } catch (...) {
    }
  }
  if (!state_->child) return;
  state_->child->Kill();
  state_->child.reset();
  for (const auto& socket : state_->sockets) ::unlink(socket.c_str());
  for (int ticket : state_->socketTickets) ForgetPath(ticket);
  state_->socketTickets.clear();
}

void WarmOffice::Connect(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  try {
    auto connector = css::connection::Connector::create(LocalContext());
    auto bridges = css::bridge::BridgeFactory::create(LocalContext());
    const OUString description = Utf16("pipe,name=" + state_->pipeName);
    while (true) {
      {
        std::lock_guard<std::mutex> lock(state_->childMutex);
        if (!state_->child || state_->child->HasEnded())
          throw std::runtime_error("LibreOffice ended before it could be reached");
      }
      try {
        auto connection = connector->connect(description);
        {
          // Known before the first call on it, so Kill can end that call.
          std::lock_guard<std::mutex> lock(state_->childMutex);
          state_->connection = connection;
          if (!state_->child) connection->close();
        }
        auto bridge = bridges->createBridge(OUString(), "urp", connection, nullptr);
        state_->remote.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
        return;
      } catch (const css::connection::NoConnectException&) {
        if (std::chrono::steady_clock::now() > deadline)
          throw std::runtime_error("LibreOffice did not answer on its pipe in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  } catch (const css::uno::Exception& e) {
    throw std::runtime_error("connecting to LibreOffice: " + Utf8(e.Message));
  }
}

TemplateFacts WarmOffice::Load(const std::filesystem::path& templateFile) {
  TemplateFacts facts;
  try {
    auto desktop = css::frame::Desktop::create(state_->remote);
    // Not read-only: LibreOffice would then refuse the formatting and plain-text writes.
    css::uno::Sequence<css::beans::PropertyValue> args(1);
    args[0].Name = "Hidden";
    args[0].Value <<= true;
    state_->document = desktop->loadComponentFromURL(FileUrlOf(templateFile), "_blank", 0, args);
    Reference<css::sheet::XSpreadsheetDocument> spreadsheet(state_->document, UNO_QUERY);
    if (!spreadsheet.is()) throw std::runtime_error("the template is not a spreadsheet");
    state_->sheets.set(spreadsheet->getSheets(), UNO_QUERY_THROW);
    facts.sheets = state_->sheets->getCount();

    Reference<css::style::XStyleFamiliesSupplier> families(state_->document, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pageStyles(
        families->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    std::set<OUString> seen;
    for (sal_Int32 i = 0; i < facts.sheets; ++i) {
      Reference<css::beans::XPropertySet> sheet(state_->sheets->getByIndex(i), UNO_QUERY_THROW);
      state_->sheetObjects.emplace_back(sheet, UNO_QUERY_THROW);
      auto& charts = state_->charts.emplace_back();
      Reference<css::table::XTableChartsSupplier> chartsSupplier(sheet, UNO_QUERY);
      if (chartsSupplier.is()) {
        Reference<css::container::XIndexAccess> tableCharts(chartsSupplier->getCharts(), UNO_QUERY);
        for (sal_Int32 c = 0; tableCharts.is() && c < tableCharts->getCount(); ++c) {
          Reference<css::document::XEmbeddedObjectSupplier> chart(tableCharts->getByIndex(c),
                                                                  UNO_QUERY);
          if (chart.is()) charts.push_back(chart->getEmbeddedObject());
        }
      }
      Reference<css::sheet::XPrintAreas> areas(sheet, UNO_QUERY);
      state_->printAreas.push_back(areas.is() ? areas->getPrintAreas()
                                              : css::uno::Sequence<css::table::CellRangeAddress>());
      OUString styleName;
      sheet->getPropertyValue("PageStyle") >>= styleName;
      if (!seen.insert(styleName).second) continue;
      Reference<css::beans::XPropertySet> style(pageStyles->getByName(styleName), UNO_QUERY_THROW);
      for (const char* property :
           {"RightPageHeaderContent", "LeftPageHeaderContent", "RightPageFooterContent",
            "LeftPageFooterContent", "FirstPageHeaderContent", "FirstPageFooterContent"}) {
        if (!style->getPropertySetInfo()->hasPropertyByName(OUString::createFromAscii(property)))
          continue;
        Reference<css::sheet::XHeaderFooterContent> content(
            style->getPropertyValue(OUString::createFromAscii(property)), UNO_QUERY);
        if (!content.is()) continue;
        ScanFields(content->getLeftText(), facts);
        ScanFields(content->getCenterText(), facts);
        ScanFields(content->getRightText(), facts);
      }
    }
  } catch (const css::uno::Exception& e) {
    throw std::runtime_error("loading the template: " + Utf8(e.Message));
  }
  facts.printAreas = facts.sheets > 0;
  for (const auto& areas : state_->printAreas) facts.printAreas &= areas.hasElements();
  return facts;
}

void WarmOffice::Export(const std::vector<const FilledSheet*>& sheets,
                        const std::filesystem::path& pdf) {
  State& s = *state_;
  if (!s.sheets.is()) throw std::runtime_error("no template loaded");
  using Clock = std::chrono::steady_clock;
  auto lap = [last = Clock::now()]() mutable {
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    return seconds;
  };
  times_ = {};
  try {
    using Key = std::pair<int, std::pair<sal_Int32, sal_Int32>>;
    std::set<Key> contentNow;
    std::set<Key> justifyNow;
    for (const FilledSheet* sheet : sheets) {
      for (const CellWrite& write : sheet->writes) {
        const Key key{sheet->templateSheet, CellPosition(write.cell)};
        (write.kind == CellWrite::Kind::Alignment ? justifyNow : contentNow).insert(key);
      }
    }
    auto cellAt = [&](const Key& key) {
      return s.sheetObjects.at(key.first)->getCellByPosition(key.second.first, key.second.second);
    };
    // What an earlier export wrote and this one does not goes back to the template's.
    for (auto it = s.contentChanged.begin(); it != s.contentChanged.end();) {
      if (contentNow.count(it->first)) {
        ++it;
        continue;
      }
      const Original& original = s.originals.at(it->first);
      auto cell = cellAt(it->first);
      switch (original.type) {
        case css::table::CellContentType_VALUE:
          cell->setValue(original.value);
          break;
        case css::table::CellContentType_TEXT:
          SetText(s.sheets, it->first, original.text);
          break;
        case css::table::CellContentType_FORMULA:
          cell->setFormula(original.text);
          break;
        default:
          cell->setFormula(OUString());
      }
      it = s.contentChanged.erase(it);
    }
    for (auto it = s.justifyChanged.begin(); it != s.justifyChanged.end();) {
      if (justifyNow.count(it->first)) {
        ++it;
        continue;
      }
      Reference<css::beans::XPropertySet>(cellAt(it->first), UNO_QUERY_THROW)
          ->setPropertyValue("HoriJustify", *s.originals.at(it->first).justify);
      it = s.justifyChanged.erase(it);
    }

    std::set<int> shown;
    // The last content and alignment asked for each cell; content by sheet, row, column.
    std::map<std::tuple<int, sal_Int32, sal_Int32>, const CellWrite*> content;
    std::map<Key, int16_t> justify;
    for (const FilledSheet* sheet : sheets) {
      shown.insert(sheet->templateSheet);
      for (const CellWrite& write : sheet->writes) {
        const auto [column, row] = CellPosition(write.cell);
        if (write.kind == CellWrite::Kind::Alignment) {
          justify[Key{sheet->templateSheet, {column, row}}] = write.alignment;
        } else {
          content[{sheet->templateSheet, row, column}] = &write;
        }
      }
    }
    for (const auto& [key, alignment] : justify) {
      const auto held = s.justifyChanged.find(key);
      if (held != s.justifyChanged.end() && held->second == alignment) continue;
      Reference<css::beans::XPropertySet> properties(cellAt(key), UNO_QUERY_THROW);
      Original& original = s.originals[key];
      if (!original.justify) original.justify = properties->getPropertyValue("HoriJustify");
      properties->setPropertyValue("HoriJustify", css::uno::Any(Justify(alignment)));
      s.justifyChanged[key] = alignment;
    }
    for (const auto& [place, write] : content) {
      const Key key{std::get<0>(place), {std::get<2>(place), std::get<1>(place)}};
      Original& original = s.originals[key];
      if (original.contentKept) continue;
      auto cell = cellAt(key);
      original.contentKept = true;
      original.type = cell->getType();
      original.value = cell->getValue();
      original.text = original.type == css::table::CellContentType_FORMULA
                          ? cell->getFormula()
                          : Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString();
    }
    // What the cells already hold is not written again (the as-of text, the months).
    std::map<std::tuple<int, sal_Int32, sal_Int32>, css::uno::Any> values;
    for (const auto& [place, write] : content) {
      css::uno::Any value;
      if (write->kind == CellWrite::Kind::Text) {
        value <<= Utf16(write->text);
      } else {
        value <<= write->number;
      }
      const auto held =
          s.contentChanged.find(Key{std::get<0>(place), {std::get<2>(place), std::get<1>(place)}});
      if (held == s.contentChanged.end() || held->second != value) values[place] = value;
    }
    // Neighbouring cells of a row go in one call: every call is a round trip.
    for (auto it = values.begin(); it != values.end();) {
      const auto [sheetIndex, row, firstColumn] = it->first;
      auto end = std::next(it);
      sal_Int32 lastColumn = firstColumn;
      while (end != values.end() && std::get<0>(end->first) == sheetIndex &&
             std::get<1>(end->first) == row && std::get<2>(end->first) == lastColumn + 1) {
        ++lastColumn;
        ++end;
      }
      css::uno::Sequence<css::uno::Any> line(lastColumn - firstColumn + 1);
      sal_Int32 i = 0;
      for (auto w = it; w != end; ++w, ++i) {
        line.getArray()[i] = w->second;
        s.contentChanged[Key{sheetIndex, {std::get<2>(w->first), row}}] = w->second;
      }
      Reference<css::sheet::XCellRangeData> range(
          s.sheetObjects.at(sheetIndex)->getCellRangeByPosition(firstColumn, row, lastColumn, row),
          UNO_QUERY_THROW);
      css::uno::Sequence<css::uno::Sequence<css::uno::Any>> data(1);
      data.getArray()[0] = line;
      range->setDataArray(data);
      it = end;
    }

    times_.writes = lap();
    // A sheet without print areas prints nothing while others have some: the sheets not
    // asked for lose theirs for this export, and get them back when asked for again.
    for (int sheet = 0; sheet < static_cast<int>(s.printAreas.size()); ++sheet) {
      const bool leaveOut = !shown.count(sheet);
      if (leaveOut == static_cast<bool>(s.leftOut.count(sheet))) continue;
      if (leaveOut && !s.printAreas[sheet].hasElements())
        throw std::runtime_error("a sheet without a print area cannot be left out");
      Reference<css::sheet::XPrintAreas> areas(s.sheetObjects.at(sheet), UNO_QUERY_THROW);
      areas->setPrintAreas(leaveOut ? css::uno::Sequence<css::table::CellRangeAddress>()
                                    : s.printAreas[sheet]);
      if (leaveOut) {
        s.leftOut.insert(sheet);
      } else {
        s.leftOut.erase(sheet);
      }
    }
    Reference<css::sheet::XCalculatable>(s.document, UNO_QUERY_THROW)->calculateAll();
    times_.recalculation = lap();
    // Charts are drawn here, once: marking them modified as well made the document draw
    // each one a second time for its stored picture (measured: about a third more per
    // export); left alone, the export draws them itself and costs more still.
    for (int sheet : shown) {
      for (const auto& chart : s.charts.at(sheet)) {
        Reference<css::util::XUpdatable> updatable(chart, UNO_QUERY);
        if (updatable.is()) updatable->update();
      }
    }
    times_.charts = lap();
    css::uno::Sequence<css::beans::PropertyValue> store(1);
    store[0].Name = "FilterName";
    store[0].Value <<= OUString("calc_pdf_Export");
    Reference<css::frame::XStorable>(s.document, UNO_QUERY_THROW)
        ->storeToURL(FileUrlOf(pdf), store);
    times_.pdf = lap();
  } catch (const css::uno::Exception& e) {
    throw std::runtime_error("exporting from LibreOffice: " + Utf8(e.Message));
  }
}

}  // namespace rimbalo
