#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace rimbalo {

// Writes a comma-separated data file of `rows` companies into `dir` and returns its path.
// Row i has code 100+i, the given name and figures i*1000+column.
inline QString WriteDataFile(const QTemporaryDir& dir, const QString& name,
                             const std::vector<std::string>& companyNames) {
  const QString path = QDir(dir.path()).filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  for (size_t i = 0; i < companyNames.size(); ++i) {
    std::string line = std::to_string(100 + i) + "," + companyNames[i];
    for (int c = 2; c < 74; ++c) line += "," + std::to_string(i * 1000 + c);
    line += "\n";
    file.write(line.data(), static_cast<qint64>(line.size()));
  }
  return path;
}

// A data file of `count` rows named "Company 0", "Company 1", ...
inline QString WriteDataFile(const QTemporaryDir& dir, const QString& name, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Company " + std::to_string(i));
  return WriteDataFile(dir, name, names);
}

}  // namespace rimbalo
