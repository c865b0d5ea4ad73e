#pragma once

#include <QByteArray>
#include <QString>

namespace FileDigest {

// The MD5 digest of a file's bytes as lower-case hex; empty when the file cannot be read.
QByteArray md5Hex(const QString &path, QString *error = nullptr);

} // namespace FileDigest
