#pragma once
#include <QDir>
#include <QList>
#include <QStringList>
#include <QUrl>

namespace rimbalo {

// The files named after the program on its command line (a desktop's "open with"), as a
// drop brings them: each argument is a file name, a relative one taken from `currentDir`.
QList<QUrl> CommandLineFiles(const QStringList& arguments, const QDir& currentDir = QDir());

}  // namespace rimbalo
