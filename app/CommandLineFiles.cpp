#include "app/CommandLineFiles.h"

namespace rimbalo {

QList<QUrl> CommandLineFiles(const QStringList& arguments, const QDir& currentDir) {
  QList<QUrl> files;
  // Names are never parsed as URLs, so "#" or "%" in a file name stays part of it.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    files.append(QUrl::fromLocalFile(QDir::cleanPath(currentDir.absoluteFilePath(arguments[i]))));
  }
  return files;
}

}  // namespace rimbalo
