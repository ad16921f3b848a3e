#pragma once
#include <QSettings>

#include "settings/Profile.h"

namespace rimbalo {

// The profile over QSettings: organisation "Orvenhaus", the application's name, a group
// ("Last" unless told; the registry on Windows, an INI file under the XDG config folder
// elsewhere).
class QSettingsProfile : public Profile {
 public:
  // Opens the store of the running application (QCoreApplication::applicationName).
  explicit QSettingsProfile(QString section = QStringLiteral("Last"));

  std::optional<int> ReadInt(std::string_view key) const override;
  std::optional<std::string> ReadText(std::string_view key) const override;
  std::optional<std::vector<uint8_t>> ReadBytes(std::string_view key) const override;
  void WriteInt(std::string_view key, int value) override;
  void WriteText(std::string_view key, const std::string& value) override;
  void WriteBytes(std::string_view key, const std::vector<uint8_t>& value) override;
  using Profile::ReadInt;
  using Profile::ReadText;

  // Writes pending changes to the store now.
  void Sync();

 private:
  mutable QSettings settings_;
  QString section_;
};

}  // namespace rimbalo
