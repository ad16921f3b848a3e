/*
 * Maps the profile's typed reads and writes onto one QSettings object, putting the section before
 * each key. Reads go through QVariant, whose invalid state marks a missing key, so a stored empty
 * text still comes back as a value. Writes land in QSettings' own cache, which it flushes by
 * itself now and then; Sync forces that.
 */
#include "settings/QSettingsProfile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace rimbalo {
namespace {

// The slash makes the section a QSettings group: "Last" and "Max" give "Last/Max".
QString Key(const QString& section, std::string_view key) {
  return section + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

// The application name is taken here once; a name set later does not move this store.
QSettingsProfile::QSettingsProfile(QString section)
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvenhaus"),
                QCoreApplication::applicationName()),
      section_(std::move(section)) {}

std::optional<int> QSettingsProfile::ReadInt(std::string_view key) const {
  const QVariant v = settings_.value(Key(section_, key));
  if (!v.isValid()) return std::nullopt;
  bool ok = false;
  // An INI file hands numbers back as text, which toInt parses; ok tells an unreadable text from a
  // real 0.
  const int value = v.toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::string> QSettingsProfile::ReadText(std::string_view key) const {
  const QVariant v = settings_.value(Key(section_, key));
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

std::optional<std::vector<uint8_t>> QSettingsProfile::ReadBytes(std::string_view key) const {
  const QVariant v = settings_.value(Key(section_, key));
  if (!v.isValid()) return std::nullopt;
  const QByteArray bytes = v.toByteArray();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void QSettingsProfile::WriteInt(std::string_view key, int value) {
  settings_.setValue(Key(section_, key), value);
}

void QSettingsProfile::WriteText(std::string_view key, const std::string& value) {
  settings_.setValue(Key(section_, key), QString::fromStdString(value));
}

void QSettingsProfile::WriteBytes(std::string_view key, const std::vector<uint8_t>& value) {
  settings_.setValue(Key(section_, key), QByteArray(reinterpret_cast<const char*>(value.data()),
                                                    static_cast<qsizetype>(value.size())));
}

void QSettingsProfile::Sync() {
  settings_.sync();
}

}  // namespace rimbalo
