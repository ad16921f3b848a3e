/*
 * Prepares what a LibreOffice process is started with: a seeded user profile, a font
 * configuration, and the URL that names the profile on the command line. The two writers each
 * build their XML in memory and write it in one go, replacing any earlier file. No state is
 * shared, but PdfRenderer applies them in order to one folder: it seeds the profile, puts the font
 * mapping inside it where the platform uses one, then passes the folder's URL.
 */
#include "generate/pdf/OfficeProfile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "base/Utf8Path.h"

namespace rimbalo {

void SeedOfficeProfile(const std::filesystem::path& folder, const std::string& version) {
  std::filesystem::create_directories(folder / "user");
  std::string xcu =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  if (!version.empty()) {
    // The version comes from FindMajorMinor: digits and dots only, nothing to escape.
    xcu +=
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
        "oor:op=\"fuse\"><value>" +
        version + "</value></prop></item>\n";
  }
  // Appended with or without a version, because it also closes the root element opened above.
  xcu +=
      "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
      "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
      "</oor:items>\n";
  const auto file = folder / "user" / "registrymodifications.xcu";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << xcu;
  // Closing flushes the buffer, so a full disk may show only now; the check after it covers a
  // failed open, write or flush alike.
  out.close();
  if (!out) {
    throw std::filesystem::filesystem_error("cannot write profile", file,
                                            std::make_error_code(std::errc::io_error));
  }
}

namespace {

// `text` with the five XML special characters escaped.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  // A single pass keeps the ampersands it adds from being escaped again: `a&<b` becomes
  // `a&amp;&lt;b`.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::filesystem::path WriteFontMapping(const std::filesystem::path& folder) {
  // The configuration in force stays in force: only the aliases are added to it.
  std::string base = "/etc/fonts/fonts.conf";
  // A variable that is set but empty counts as unset.
  if (const char* own = std::getenv("FONTCONFIG_FILE"); own && *own) base = own;
  std::string conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">" +
      XmlEscaped(base) + "</include>\n";
  // Each font is listed under its ASCII and its full-width name, since a lookup may use either
  // spelling. The names go into the XML unescaped, so new entries must not contain XML special
  // characters.
  const struct {
    const char* family;
    const char* ipa;
  } aliases[] = {{"MS PGothic", "IPAPGothic"},
                 {"ＭＳ Ｐゴシック", "IPAPGothic"},
                 {"MS Gothic", "IPAGothic"},
                 {"ＭＳ ゴシック", "IPAGothic"}};
  for (const auto& alias : aliases) {
    conf += std::string("  <alias binding=\"same\"><family>") + alias.family +
            "</family><prefer><family>" + alias.ipa + "</family></prefer></alias>\n";
  }
  conf += "</fontconfig>\n";
  std::filesystem::create_directories(folder);
  const auto file = folder / "fonts.conf";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << conf;
  out.close();
  if (!out) {
    throw std::filesystem::filesystem_error("cannot write font configuration", file,
                                            std::make_error_code(std::errc::io_error));
  }
  return file;
}

std::string FileUrl(const std::filesystem::path& folder) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  std::string path = PathToUtf8(std::filesystem::absolute(folder));
#ifdef _WIN32
  for (auto& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path.front() != '/') url += '/';  // file:///C:/...
#endif
  for (size_t i = 0; i < path.size(); ++i) {
    // Unsigned, because a UTF-8 byte above 127 could otherwise be negative, which is undefined for
    // isalnum and would index `hex` out of range.
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const bool driveColon = c == ':' && i == 1;  // C:/... on Windows
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || driveColon) {
      url += static_cast<char>(c);
    } else {
      // High half first, then low: a space (0x20) becomes `%20`, and a two-byte character such as
      // é becomes `%C3%A9`.
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

}  // namespace rimbalo
