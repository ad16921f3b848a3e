#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"

namespace rimbalo {

// Writes a data file with a row per company name into `dir` and returns its path; row i
// has code 100+i and figures i*1000+column.
inline QString WriteDataFile(const QTemporaryDir& dir, const QString& name,
                             const std::vector<std::string>& companyNames) {
  const QString path = QDir(dir.path()).filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  const std::string text = test::NumberedDataFileText(companyNames);
  file.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

// A data file of `count` rows named "Company 0", "Company 1", ...
inline QString WriteDataFile(const QTemporaryDir& dir, const QString& name, int count) {
  return WriteDataFile(dir, name, test::NumberedNames(count));
}

}  // namespace rimbalo
